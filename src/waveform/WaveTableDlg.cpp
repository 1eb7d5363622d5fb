/*
 * Shows one form of the caller's WaveformData in a CWaveGridWnd: the samples, or the amplitudes
 * and phases, as chosen by editMode. Values go in through Cell and come back through Value. The
 * data are held by reference and written only in accept, so Cancel leaves them untouched and the
 * dialog must not outlive them.
 */
#include "waveform/WaveTableDlg.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>
#include <cmath>

#include "platform/Format.h"
#include "ui/grid/WaveGridWnd.h"

namespace {

// Values use four decimals and a minimum width of 6; for example 0.5 gives "0.5000" and -1 gives
// "-1.0000".
QString Cell(double value) { return QString::fromLatin1(Format("%6.4f", value)); }
// Text that is no number, and "inf" or "nan", give 0: the conversions and
// the source take finite numbers only.
double Value(const QString& text)
{
    const double value = TextToDouble(text.toLatin1().toStdString());
    return std::isfinite(value) ? value : 0;
}

} // namespace

CWaveTableDlg::CWaveTableDlg(WaveformData& data, int editMode, int cursorRow, QWidget* parent)
    : QDialog(parent), m_cursorRow(cursorRow), m_data(data), m_editMode(editMode)
{
    setWindowTitle(QStringLiteral("Waveform Table Editor"));
    auto* layout = new QVBoxLayout(this);
    m_grid = new CWaveGridWnd(this);
    layout->addWidget(m_grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CWaveTableDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CWaveTableDlg::reject);

    // Any mode other than harmonics shows the samples.
    if (m_editMode == WAVE_MODE_HARMONICS) {
        m_grid->SetLayout(WAVE_HARMONIC_COUNT, {QStringLiteral("Amplitude"), QStringLiteral("Phase")});
        for (int row = 0; row < WAVE_HARMONIC_COUNT; ++row) {
            m_grid->SetCellText(row, 0, Cell(m_data.amplitudes[static_cast<size_t>(row)]));
            m_grid->SetCellText(row, 1, Cell(m_data.phases[static_cast<size_t>(row)]));
        }
    } else {
        m_grid->SetLayout(WAVE_SAMPLE_COUNT, {QStringLiteral("Amplitude")});
        for (int row = 0; row < WAVE_SAMPLE_COUNT; ++row)
            m_grid->SetCellText(row, 0, Cell(m_data.samples[static_cast<size_t>(row)]));
    }
    resize(320, 420);
    // This call makes the cursor's row current; the centring is repeated once the dialog is shown.
    m_grid->ShowRow(cursorRow);
}

void CWaveTableDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_grid->ShowRow(m_cursorRow);
}

void CWaveTableDlg::accept()
{
    // editMode is fixed at construction, so accept reads back exactly the columns and rows the
    // constructor filled.
    if (m_editMode == WAVE_MODE_HARMONICS) {
        for (int row = 0; row < WAVE_HARMONIC_COUNT; ++row) {
            m_data.amplitudes[static_cast<size_t>(row)] = Value(m_grid->CellText(row, 0));
            m_data.phases[static_cast<size_t>(row)] = Value(m_grid->CellText(row, 1));
        }
    } else {
        for (int row = 0; row < WAVE_SAMPLE_COUNT; ++row)
            m_data.samples[static_cast<size_t>(row)] = Value(m_grid->CellText(row, 0));
    }
    QDialog::accept();
}
