/*
 * Dialog for the source's FM generator. The constructor reads the frequency, deviation and state
 * once. The enable box and each arrow click send one value at once, and Enter checks both fields
 * through TakeDouble before sending frequency, then deviation. Every send passes through
 * ThrowOnTransferFailure and a throw is reported with kSetContext. After a send that does not
 * throw, ShowSourceError shows any error the source holds.
 */
#include "ui/dialogs/FmDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "instrument/AcPowerSource.h"
#include "platform/Format.h"
#include "platform/Prompt.h"
#include "ui/controls/UpDownButton.h"
#include "ui/dialogs/DialogData.h"

namespace {
// Upper bound in Hz for both the modulation frequency and the peak deviation, whether typed or
// stepped.
constexpr double kMax = 1000;
constexpr const char* kSetContext = "Error setting FM state";
constexpr const char* kReadContext = "Error retrieving FM settings";

QString Text(double value) { return QString::fromStdString(FieldText(value)); }
// Unlike TakeDouble, this reads the text with no range check and no refusal; the arrows clamp the
// result instead.
double Typed(const QLineEdit* edit) { return TextToDouble(edit->text().toLatin1().toStdString()); }
} // namespace

CFmDlg::CFmDlg(CACPowerSource& source, QWidget* parent) : QDialog(parent), m_source(source)
{
    setWindowTitle(QStringLiteral("Frequency Modulation"));
    auto* layout = new QGridLayout(this);
    m_enable = new QCheckBox(QStringLiteral("Enable FM "), this);
    m_frequency = new QLineEdit(this);
    m_deviation = new QLineEdit(this);
    m_frequencySpin = new CUpDownButton(this);
    m_deviationSpin = new CUpDownButton(this);
    layout->addWidget(m_enable, 0, 0, 1, 4);
    layout->addWidget(new QLabel(QStringLiteral("Modulation Frequncy"), this), 1, 0);
    layout->addWidget(m_frequency, 1, 1);
    layout->addWidget(m_frequencySpin, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Hz"), this), 1, 3);
    layout->addWidget(new QLabel(QStringLiteral("Peak Deviation"), this), 2, 0);
    layout->addWidget(m_deviation, 2, 1);
    layout->addWidget(m_deviationSpin, 2, 2);
    layout->addWidget(new QLabel(QStringLiteral("Hz"), this), 2, 3);
    // The hidden default button: Enter in either field sends both values.
    auto* hiddenOk = new QPushButton(QStringLiteral("hidden okbutton"), this);
    hiddenOk->setDefault(true);
    hiddenOk->hide();
    m_close = new QPushButton(QStringLiteral("Close"), this);
    // With autoDefault off, Enter while Close has the focus does not press it; the key reaches
    // keyPressEvent, which sends the values.
    m_close->setAutoDefault(false);
    layout->addWidget(m_close, 3, 1);
    connect(hiddenOk, &QPushButton::clicked, this, &CFmDlg::accept);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_enable, &QCheckBox::clicked, this, &CFmDlg::OnEnable);
    connect(m_deviationSpin, &CUpDownButton::DeltaPos, this, &CFmDlg::OnDeviationSpin);
    connect(m_frequencySpin, &CUpDownButton::DeltaPos, this, &CFmDlg::OnFrequencySpin);

    double deviation = 0;
    double frequency = 0;
    bool enabled = false;
    // A failed read keeps what was read before it. If the frequency read throws, the deviation
    // already read is shown, while the frequency shows 0 and the box stays unchecked.
    try {
        deviation = m_source.GetFmDeviation();
        frequency = m_source.GetFmFrequency();
        enabled = m_source.GetFmState() != 0;
    } catch (...) {
        ReportFailure(kReadContext);
    }
    m_deviation->setText(Text(deviation));
    m_frequency->setText(Text(frequency));
    m_enable->setChecked(enabled);
}

void CFmDlg::ShowSourceError()
{
    std::string message;
    // Shown only when ReadErrorMessage returns nonzero, in a message box without an icon.
    if (m_source.ReadErrorMessage(message) != 0)
        ShowPrompt(message, PromptIcon::None);
}

void CFmDlg::OnEnable()
{
    try {
        ThrowOnTransferFailure(m_source, m_source.SetFmState(m_enable->isChecked() ? 1 : 0));
        ShowSourceError();
    } catch (...) {
        ReportFailure(kSetContext);
    }
}

void CFmDlg::OnDeviationSpin(int delta)
{
    // The up arrow (delta -1) adds 0.1 Hz, so 5 becomes 5.1. The result is held within 0 .. kMax,
    // so up on 1000 stays 1000.
    const double deviation = std::clamp(Typed(m_deviation) - delta * 0.1, 0.0, kMax);
    try {
        ThrowOnTransferFailure(m_source, m_source.SetFmDeviation(deviation));
        ShowSourceError();
    } catch (...) {
        ReportFailure(kSetContext);
    }
    // The field shows the stepped value even when sending it failed.
    m_deviation->setText(Text(deviation));
}

void CFmDlg::OnFrequencySpin(int delta)
{
    // Steps are 0.01 Hz: with delta -1, 60 becomes 60.01.
    const double frequency = std::clamp(Typed(m_frequency) - delta * 0.01, 0.0, kMax);
    try {
        ThrowOnTransferFailure(m_source, m_source.SetFmFrequency(frequency));
        ShowSourceError();
    } catch (...) {
        ReportFailure(kSetContext);
    }
    m_frequency->setText(Text(frequency));
}

void CFmDlg::accept()
{
    double frequency = 0;
    double deviation = 0;
    // Frequency is checked first, so an invalid frequency is refused before the deviation is
    // looked at. Nothing is sent unless both pass.
    if (!TakeDouble(m_frequency, 0, kMax, frequency) || !TakeDouble(m_deviation, 0, kMax, deviation))
        return;
    try {
        // If the frequency send throws, the deviation is not sent.
        ThrowOnTransferFailure(m_source, m_source.SetFmFrequency(frequency));
        ThrowOnTransferFailure(m_source, m_source.SetFmDeviation(deviation));
        ShowSourceError();
    } catch (...) {
        ReportFailure(kSetContext);
    }
}

// A hidden button is not clicked by Enter; the dialog does it itself.
void CFmDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
