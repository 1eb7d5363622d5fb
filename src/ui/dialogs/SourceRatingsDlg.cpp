/*
 * Builds a seven-row table of caption, sunken value box and unit, then fills the values from the
 * source inside one try block. The AC maximum is fixed text and the DC maximum is a constant; the
 * DC and peak-current rows are filled only when the source reports that capability, and otherwise
 * they are greyed out. Any throw is passed to ReportFailure and sets m_failed, so Run returns
 * Rejected without showing the dialog.
 */
#include "ui/dialogs/SourceRatingsDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "instrument/AcPowerSource.h"
#include "instrument/Capabilities.h"
#include "platform/Format.h"
#include "ui/dialogs/DialogData.h"

namespace {
constexpr const char* kContext = "Error getting AC Source Ratings\n";
// The DC row shows this constant, not a value read from the source.
constexpr double kDcVoltageMax = 425;
} // namespace

CSourceRatingsDlg::CSourceRatingsDlg(CACPowerSource& source, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Source Ratings"));
    const char* labels[] = {"Model Number:",          "AC Output Voltage Max:", "DC Output Voltage Max:",
                            "Frequency Max:",         "Frequency Min:",         "RMS Current Limit Max:",
                            "Peak Current Limit Max:"};
    const char* units[] = {"", "Volts", "Volts", "Hz", "Hz", "Amps", "Amps"};
    auto* layout = new QGridLayout(this);
    // The count 7 must match labels, units, m_values and m_labels; a row added to one of them
    // alone reads or writes past the end of another.
    for (int row = 0; row < 7; ++row) {
        m_labels[row] = new QLabel(QString::fromLatin1(labels[row]), this);
        m_values[row] = new QLabel(this);
        m_values[row]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_values[row]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        layout->addWidget(m_labels[row], row, 0);
        layout->addWidget(m_values[row], row, 1);
        layout->addWidget(new QLabel(QString::fromLatin1(units[row]), this), row, 2);
    }
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 7, 1);

    // Rows set before a throw keep their text and later ones stay empty; this does not matter,
    // because Run then never shows the dialog.
    try {
        const int capabilities = source.GetCapabilities();
        // Fixed three decimals in eight characters: 425 becomes " 425.000", with the leading space
        // lost in the right-aligned box.
        auto number = [](double value) { return QString::fromLatin1(Format("%8.3f", value).c_str()); };
        m_values[0]->setText(QString::fromLatin1(source.GetModel().c_str()));
        m_values[1]->setText(QStringLiteral("300.000"));
        const bool dc = capabilities & CAP_DC_OFFSET;
        if (dc)
            m_values[2]->setText(number(kDcVoltageMax));
        m_values[2]->setEnabled(dc);
        m_labels[2]->setEnabled(dc);
        m_values[3]->setText(number(source.GetFrequencyMax()));
        m_values[4]->setText(number(source.GetFrequencyMin()));
        m_values[5]->setText(number(source.GetCurrentMax()));
        const bool peak = capabilities & CAP_PEAK_CURRENT;
        if (peak)
            m_values[6]->setText(number(source.GetPeakCurrentMax()));
        m_values[6]->setEnabled(peak);
        m_labels[6]->setEnabled(peak);
    } catch (...) {
        ReportFailure(kContext);
        m_failed = true;
    }
}

// exec runs only after a clean read; after a failure the caller gets Rejected, as if Cancel had
// been pressed.
int CSourceRatingsDlg::Run() { return m_failed ? QDialog::Rejected : exec(); }
