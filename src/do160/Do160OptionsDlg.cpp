/*
 * Edits the run's pass/fail criteria: whether a test passes based on input power or is judged
 * manually, plus the AC and DC percent and minimum-power limits. The caller fills the public
 * members before exec. showEvent copies them into the fields, the radio buttons enable or disable
 * the power fields, and accept checks each field against its range and stores it back in its
 * member, which the caller reads only after Accepted. The constructor derives each minimum-power
 * limit from the source.
 */
#include "do160/Do160OptionsDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "instrument/AcPowerSource.h"
#include "platform/Format.h"
#include "platform/Prompt.h"
#include "ui/dialogs/DialogData.h"

namespace {

// One decimal place: 12.345 shows as "12.3".
QString Number(double value) { return QString::fromStdString(Format("%3.1f", value)); }

// "Difference in Power to PASS <= [field] %" and "Minimum Power to PASS >= [field] W".
QGroupBox* PowerGroup(const char* title, const char* objectPrefix, QLineEdit*& percent, QLineEdit*& watts)
{
    auto* group = new QGroupBox(QString::fromLatin1(title));
    auto* grid = new QGridLayout(group);
    percent = new QLineEdit;
    watts = new QLineEdit;
    percent->setObjectName(QStringLiteral("%1Percent").arg(QLatin1String(objectPrefix)));
    watts->setObjectName(QStringLiteral("%1MinPower").arg(QLatin1String(objectPrefix)));
    grid->addWidget(new QLabel(QStringLiteral("Difference in Power to PASS <=")), 0, 0);
    grid->addWidget(percent, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("%")), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Minimum Power to PASS >=")), 1, 0);
    grid->addWidget(watts, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("W")), 1, 2);
    return group;
}

} // namespace

CDo160OptionsDlg::CDo160OptionsDlg(CACPowerSource& source, QWidget* parent) : QDialog(parent), m_source(source)
{
    setWindowTitle(QStringLiteral("RTCA / DO-160 Testing Options"));
    auto* layout = new QVBoxLayout(this);
    auto* criteria = new QGroupBox(QStringLiteral("Test PASS/FAIL Criteria"));
    auto* criteriaLayout = new QVBoxLayout(criteria);
    m_automaticButton = new QRadioButton(QStringLiteral("Base on Input Power"));
    m_manualButton = new QRadioButton(QStringLiteral("Manual Testing"));
    m_automaticButton->setObjectName(QStringLiteral("automatic"));
    m_manualButton->setObjectName(QStringLiteral("manual"));
    criteriaLayout->addWidget(m_automaticButton);
    criteriaLayout->addWidget(m_manualButton);
    layout->addWidget(criteria);
    layout->addWidget(PowerGroup("AC", "ac", m_acPercentField, m_acMinPowerField));
    layout->addWidget(PowerGroup("DC", "dc", m_dcPercentField, m_dcMinPowerField));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDo160OptionsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDo160OptionsDlg::reject);
    connect(m_automaticButton, &QRadioButton::clicked, this, [this] { OnCriteria(true); });
    connect(m_manualButton, &QRadioButton::clicked, this, [this] { OnCriteria(false); });

    // The largest power the source can deliver bounds the minimum power.
    const double acProduct = source.GetVoltageMax() * source.GetCurrentMax();
    // The AC limit is at least 1000 W. For example, 300 V × 5 A = 1500 gives 1499.9, while 200 V ×
    // 4 A = 800 gives 1000.
    m_acPowerMax = acProduct > 1000 ? acProduct - 0.1 : 1000;
    if (source.GetCapabilities() & CAP_DC_OFFSET) {
        double offsetMax = 0;
        // Only a query that returns 0 with offsetMax × 10 above 1000 changes the DC limit;
        // otherwise it keeps its initial value. For example, an offset maximum of 200 gives
        // 1999.9.
        if (source.QueryDouble("Volt:Offset? max", offsetMax) == 0 && offsetMax * 10 > 1000)
            m_dcPowerMax = offsetMax * 10 - 0.1;
    }
}

void CDo160OptionsDlg::showEvent(QShowEvent* event)
{
    // Values are loaded on show rather than in the constructor, because the caller sets the
    // members after constructing the dialog.
    ShowValues();
    QDialog::showEvent(event);
}

void CDo160OptionsDlg::ShowValues()
{
    (m_automatic ? m_automaticButton : m_manualButton)->setChecked(true);
    m_acPercentField->setText(Number(m_acPercent));
    m_acMinPowerField->setText(Number(m_acMinPower));
    m_dcPercentField->setText(Number(m_dcPercent));
    m_dcMinPowerField->setText(Number(m_dcMinPower));
    OnCriteria(m_automatic);
}

void CDo160OptionsDlg::OnCriteria(bool automatic)
{
    // A click updates m_automatic immediately. Cancel still discards it, because the caller reads
    // members only after Accepted.
    m_automatic = automatic;
    for (QLineEdit* field : {m_acPercentField, m_acMinPowerField, m_dcPercentField, m_dcMinPowerField})
        field->setEnabled(automatic);
}

bool CDo160OptionsDlg::TakeField(QLineEdit* field, double minimum, double maximum, const char* name, double& value)
{
    // TakeNumber receives the range, a message naming the field and its bounds, and the member to
    // fill. On success the field is rewritten with one decimal place.
    if (!TakeNumber(field, minimum, maximum,
                    Format("Please enter a number between %8.1f and %8.1f for %s", minimum, maximum, name), value))
        return false;
    field->setText(Number(value));
    return true;
}

void CDo160OptionsDlg::accept()
{
    // Manual mode skips every check and leaves the power values as they were. Checking stops at
    // the first field out of range (for example, an AC percent of 0.05 is below 0.1) and the
    // dialog stays open, though members before that field are already stored.
    if (m_automatic) {
        if (!TakeField(m_acPercentField, 0.1, 100, "AC power Percent", m_acPercent) ||
            !TakeField(m_dcPercentField, 0.1, 100, "DC power Percent", m_dcPercent) ||
            !TakeField(m_acMinPowerField, 0, m_acPowerMax, "AC Minium Power", m_acMinPower) ||
            !TakeField(m_dcMinPowerField, 0, m_dcPowerMax, "DC Minium Power", m_dcMinPower))
            return;
    }
    QDialog::accept();
}
