/*
 * Shows a three-by-two grid of minimum and maximum fields for AC voltage, DC voltage and
 * frequency, filled from a working copy of the limits passed in. Defaults rewrites that copy and
 * refreshes the fields. OK parses all six, checks that each maximum exceeds its minimum, then
 * checks that the panel's present voltage, DC offset and frequency fall within the new pairs. Only
 * then does it store the parsed values and close. The caller reads the result through GetLimits,
 * and without panel levels OK does nothing.
 */
#include "ui/dialogs/UserLimitsDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

#include "instrument/AcPowerSource.h"
#include "instrument/Capabilities.h"
#include "platform/Prompt.h"
#include "ui/dialogs/DialogData.h"

namespace {

// Used as a bound pair of minus and plus this value, it gives a field the whole double range, so
// only the ordering and panel checks restrict it.
constexpr double kNoLimit = std::numeric_limits<double>::max();

constexpr const char* kAcOrder = "The Max Voltage must be greater than the Min Voltage";
constexpr const char* kDcOrder = "The Max DC Voltage must be greater than the Min DC Voltage";
constexpr const char* kFrequencyOrder = "The Max Frequency must be greater than the Min Frequency";
constexpr const char* kVoltageOutside =
    "Error; The present setting of the AC source's voltage is not within the new voltage limits. Either change the "
    "voltage limits or change the AC source's voltage using the main screen.";
constexpr const char* kDcOutside =
    "Error; The present setting of the AC source's DC voltage is not within the new DC voltage limits. Either "
    "change the DC voltage limits or change the AC source's DC voltage level using the main screen.";
constexpr const char* kFrequencyOutside =
    "Error; The present setting of the AC source frequency is not within the new frequency limits. Either change "
    "the frequency limits or change the AC source's frequency using the main screen.";

// Inclusive at both ends: a panel voltage of 120 passes with a minimum of 120.
bool Within(double value, double minimum, double maximum) { return value >= minimum && value <= maximum; }

} // namespace

CUserLimitsDlg::CUserLimitsDlg(CACPowerSource& source, const Limits& limits, std::optional<PanelLevels> panel,
                               QWidget* parent)
    : QDialog(parent), m_source(source), m_limits(limits), m_panel(panel)
{
    setWindowTitle(QStringLiteral("User Defined Limits"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Minimum"), this), 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Maximum"), this), 0, 2);
    const char* rows[] = {"AC Voltage:", "DC Voltage:", "Frequency:"};
    for (int row = 0; row < 3; ++row) {
        auto* label = new QLabel(QString::fromLatin1(rows[row]), this);
        if (row == 1)
            m_dcLabel = label;
        m_min[row] = new QLineEdit(this);
        m_max[row] = new QLineEdit(this);
        layout->addWidget(label, row + 1, 0);
        layout->addWidget(m_min[row], row + 1, 1);
        layout->addWidget(m_max[row], row + 1, 2);
    }
    // Without DC offset the DC row is greyed out, yet accept still parses and checks it, so the
    // values shown there must stay ordered.
    const bool dc = source.GetCapabilities() & CAP_DC_OFFSET;
    m_dcLabel->setEnabled(dc);
    m_min[1]->setEnabled(dc);
    m_max[1]->setEnabled(dc);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* defaults = new QPushButton(QStringLiteral("Defaults"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CUserLimitsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(defaults, &QPushButton::clicked, this, &CUserLimitsDlg::OnDefaults);
    layout->addWidget(ok, 0, 3);
    layout->addWidget(cancel, 1, 3);
    layout->addWidget(defaults, 3, 3);
    // Called last, once the fields exist, so they open showing the limits passed in.
    Show();
}

void CUserLimitsDlg::Show()
{
    const double values[3][2] = {{m_limits.acMin, m_limits.acMax},
                                 {m_limits.dcMin, m_limits.dcMax},
                                 {m_limits.frequencyMin, m_limits.frequencyMax}};
    for (int row = 0; row < 3; ++row) {
        m_min[row]->setText(QString::fromStdString(FieldText(values[row][0])));
        m_max[row]->setText(QString::fromStdString(FieldText(values[row][1])));
    }
}

// Writes into the working copy at once and shows it; the frequency pair is queried from the
// source, the voltage pairs are constants.
void CUserLimitsDlg::OnDefaults()
{
    m_limits.acMin = 0;
    m_limits.acMax = 325;
    m_limits.dcMin = -425;
    m_limits.dcMax = 425;
    m_limits.frequencyMin = m_source.GetFrequencyMin();
    m_limits.frequencyMax = m_source.GetFrequencyMax();
    Show();
}

// Always returns false; the caller in accept ignores the result, and the dialog stays open.
bool CUserLimitsDlg::Refuse(const char* message)
{
    ShowPrompt(message, PromptIcon::Warning);
    return false;
}

void CUserLimitsDlg::accept()
{
    // With no panel levels the checks against them cannot run, so OK is ignored; Cancel still
    // closes the dialog.
    if (!m_panel)
        return;
    Limits taken;
    // AC fields take 0 to 425 and the frequency maximum 0 to 10000, while the rest are unbounded;
    // the first field that TakeDouble refuses stops the parse.
    if (!TakeDouble(m_min[0], 0, 425, taken.acMin) || !TakeDouble(m_max[0], 0, 425, taken.acMax) ||
        !TakeDouble(m_min[1], -kNoLimit, kNoLimit, taken.dcMin) ||
        !TakeDouble(m_max[1], -kNoLimit, kNoLimit, taken.dcMax) ||
        !TakeDouble(m_min[2], -kNoLimit, kNoLimit, taken.frequencyMin) ||
        !TakeDouble(m_max[2], 0, 10000, taken.frequencyMax))
        return;
    const PanelLevels& panel = *m_panel;
    // The !(max > min) form also refuses equal values, so a 100 to 100 pair is refused; only the
    // first failing check shows its message, in the order the checks are written.
    if (!(taken.acMax > taken.acMin))
        Refuse(kAcOrder);
    else if (!(taken.dcMax > taken.dcMin))
        Refuse(kDcOrder);
    else if (!(taken.frequencyMax > taken.frequencyMin))
        Refuse(kFrequencyOrder);
    else if (!Within(panel.voltage, taken.acMin, taken.acMax))
        Refuse(kVoltageOutside);
    else if (!Within(panel.dcOffset, taken.dcMin, taken.dcMax))
        Refuse(kDcOutside);
    else if (!Within(panel.frequency, taken.frequencyMin, taken.frequencyMax))
        Refuse(kFrequencyOutside);
    else {
        // The only place a parsed set replaces the working copy, so a refused OK leaves the limits
        // as they were.
        m_limits = taken;
        QDialog::accept();
    }
}
