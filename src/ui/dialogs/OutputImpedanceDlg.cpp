/*
 * Builds the output impedance dialog: an enable checkbox and two numeric fields, each tied to a
 * spin control, filled by three queries to the source while the constructor runs. OK checks both
 * fields against their ranges, raises a small reactive value to the floor, then sends real,
 * reactive and the enable state in that order. A failed send is reported and leaves the dialog
 * open. A failed query is also reported; each value that was not read stays at zero or unchecked.
 */
#include "ui/dialogs/OutputImpedanceDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "instrument/AcPowerSource.h"
#include "io/AcSrcException.h"
#include "platform/Format.h"
#include "platform/Prompt.h"
#include "ui/controls/NumericSpin.h"
#include "ui/dialogs/DialogData.h"

namespace {
// Each bound is used twice, once as the spin's range and once in the check that accept makes, so
// both places change together.
constexpr double kRealMax = 1;
constexpr double kReactiveMax = 0.001;
// Applied only in accept, after the field has passed its 0 to kReactiveMax check: a typed 0 or
// 1e-5 is sent as 2e-5, and 0.0005 goes out unchanged.
constexpr double kReactiveMin = 2e-5;

// Reads std::current_exception, so it may only be called from inside a catch block; leading spaces
// are cut from the message before it is put under the context line.
void ShowError(const char* context)
{
    const CAcSrcException failure = ToAcSrcException(std::current_exception(), "");
    ShowPrompt(std::string(context) + "\n" + failure.GetMessage().substr(failure.GetMessage().find_first_not_of(' ')),
               PromptIcon::Error);
}
} // namespace

COutputImpedanceDlg::COutputImpedanceDlg(CACPowerSource& source, QWidget* parent) : QDialog(parent), m_source(source)
{
    setWindowTitle(QStringLiteral("Output Impedance"));
    auto* layout = new QGridLayout(this);
    m_enable = new QCheckBox(QStringLiteral("Enable Impedance Control"), this);
    // The spins come first so they go first: a spin filters its field's
    // events and must not see the field's own destruction.
    m_realSpin = new CNumericSpin(this);
    m_reactiveSpin = new CNumericSpin(this);
    m_real = new QLineEdit(this);
    m_reactive = new QLineEdit(this);
    layout->addWidget(m_enable, 0, 0, 1, 4);
    layout->addWidget(new QLabel(QStringLiteral("Real Impedance"), this), 1, 0);
    layout->addWidget(m_real, 1, 1);
    layout->addWidget(m_realSpin, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Ohms"), this), 1, 3);
    layout->addWidget(new QLabel(QStringLiteral("Reactive Impedance"), this), 2, 0);
    layout->addWidget(m_reactive, 2, 1);
    layout->addWidget(m_reactiveSpin, 2, 2);
    layout->addWidget(new QLabel(QStringLiteral("Henrys"), this), 2, 3);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &COutputImpedanceDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(ok, 3, 1);
    layout->addWidget(cancel, 3, 2, 1, 2);

    m_realSpin->SetBuddy(m_real);
    m_realSpin->SetRange(0, kRealMax);
    m_realSpin->SetStep(0.01);
    m_reactiveSpin->SetBuddy(m_reactive);
    m_reactiveSpin->SetRange(0, kReactiveMax);
    m_reactiveSpin->SetStep(1e-5);

    double real = 0;
    double reactive = 0;
    bool enabled = false;
    // The queries run in order, and a throw skips those after it: if the reactive query fails,
    // real keeps the value already read while reactive and the enable stay at their defaults.
    try {
        real = TextToDouble(m_source.QueryText("OUTP:IMP:REAL?"));
        reactive = TextToDouble(m_source.QueryText("OUTP:IMP:REAC?"));
        enabled = TextToInt(m_source.QueryText("OUTP:IMP?")) != 0;
    } catch (...) {
        ShowError("Error getting Impedance values");
    }
    m_real->setText(QString::fromStdString(FieldText(real)));
    m_reactive->setText(QString::fromStdString(FieldText(reactive)));
    m_enable->setChecked(enabled);
}

void COutputImpedanceDlg::accept()
{
    double real = 0;
    double reactive = 0;
    // The || stops at the first refused field, so reactive is not checked while real is refused;
    // either refusal returns before anything is sent.
    if (!TakeDouble(m_real, 0, kRealMax, real) || !TakeDouble(m_reactive, 0, kReactiveMax, reactive))
        return;
    reactive = std::max(reactive, kReactiveMin);
    // Each send is checked before the next: a failure in the second leaves the real part already
    // changed on the source, and the enable goes out only after both values have gone through.
    try {
        ThrowOnTransferFailure(m_source, m_source.SendValue("OUTP:IMP:REAL", real));
        ThrowOnTransferFailure(m_source, m_source.SendValue("OUTP:IMP:REAC", reactive));
        ThrowOnTransferFailure(m_source, m_source.WriteLong(m_enable->isChecked() ? "OUTP:IMP 1" : "OUTP:IMP 0"));
    } catch (...) {
        ShowError("Error setting value:");
        return;
    }
    // Reached only when all three transfers succeeded, so the dialog closes just after a complete
    // send.
    QDialog::accept();
}
