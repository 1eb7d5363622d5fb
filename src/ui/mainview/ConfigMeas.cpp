/*
 * Builds the measurement page: a check tree on the left, and the continuous-measurement and
 * log-file controls on the right. The constructor fills the controls from a copy of Values. The
 * spin arrows, the log check boxes, tree checks and Browse set m_modified. Take() validates the
 * update rate and then writes every control back into that copy, which GetValues returns. Take()
 * also rebuilds both masks from the checked tree items while keeping the carried high bits. Tree
 * groups come from a static table, and the Ext groups appear only when the capabilities include
 * CAP_EXT_INPUT.
 */
#include "ui/mainview/ConfigMeas.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "instrument/Capabilities.h"
#include "platform/Format.h"
#include "platform/Prompt.h"
#include "ui/controls/TreeCtrlX.h"
#include "ui/controls/UpDownButton.h"
#include "ui/dialogs/DialogData.h"
#include "ui/mainview/MeasurementModel.h"

namespace {

constexpr int kMaxLogPath = 255;

// One checkable leaf: its label and the bit it stands for in its group's mask.
struct TreeItem {
    const char* text;
    int bit;
};
// external chooses which mask the group reads and whether it needs CAP_EXT_INPUT to be shown.
struct TreeGroup {
    const char* text;
    std::vector<TreeItem> items;
    bool external;
};

const std::vector<TreeItem> kVoltage = {
    {"DC", MM_VOLT_DC}, {"AC RMS", MM_VOLT_AC}, {"AC+DC RMS", MM_VOLT_ACDC}, {"THD", MM_VOLT_THD},
    {"Freq", MM_FREQUENCY}};
const std::vector<TreeItem> kCurrent = {
    {"DC", MM_CURR_DC},   {"AC RMS", MM_CURR_AC},    {"AC+DC RMS", MM_CURR_ACDC},
    {"THD", MM_CURR_THD}, {"Peak", MM_CURR_PEAK}, {"Crest Factor", MM_CURR_CREST}};
const std::vector<TreeItem> kPower = {
    {"DC", MM_POWER_DC},             {"AC", MM_POWER_AC},
    {"Apparent", MM_POWER_APPARENT}, {"Reactive", MM_POWER_REACTIVE},
    {"Power Factor", MM_POWER_FACTOR}, {"Total (3 phase only)", MM_POWER_TOTAL}};
// External voltage has the five main voltage items plus four more; external current and power
// reuse the main tables, whose bits then go into externalMask.
const std::vector<TreeItem> kExtVoltage = {
    {"DC", MM_VOLT_DC},       {"AC RMS", MM_VOLT_AC},       {"AC+DC RMS", MM_VOLT_ACDC},
    {"THD", MM_VOLT_THD},     {"Freq", MM_FREQUENCY},       {"High", MM_EXT_VOLT_HIGH},
    {"Low", MM_EXT_VOLT_LOW}, {"Max", MM_EXT_VOLT_MAX},     {"Min", MM_EXT_VOLT_MIN}};

// Take treats every item after the first top-level label starting with "Ext" as external, so all
// external groups must follow all main ones.
const TreeGroup kGroups[] = {
    {"Voltage", kVoltage, false},         {"Current", kCurrent, false},         {"Power", kPower, false},
    {"Ext Voltage", kExtVoltage, true},   {"Ext Current", kCurrent, true},      {"Ext Power", kPower, true},
};

// Each child keeps its bit under this role in column 0; group items carry none.
constexpr int kBitRole = Qt::UserRole;
constexpr int kMinRate = 1;
constexpr int kMaxRate = 64;

// Bits above the scalar and display bits that the configuration carries
// along unchanged.
constexpr int kCarriedBits = static_cast<int>(0xE0000000u);

} // namespace

CConfigMeas::CConfigMeas(const Values& values, int capabilities, QWidget* parent) : QWidget(parent), m_values(values)
{
    setWindowTitle(QStringLiteral("Configure Measurements"));
    auto* layout = new QHBoxLayout(this);
    auto* treeColumn = new QVBoxLayout;
    treeColumn->addWidget(new QLabel(QStringLiteral("Measurements to Display"), this));
    m_tree = new CTreeCtrlX(this);
    treeColumn->addWidget(m_tree);
    layout->addLayout(treeColumn, 1);

    auto* right = new QVBoxLayout;
    auto* continuous = new QGroupBox(QStringLiteral("Continuous Measurements"), this);
    auto* continuousLayout = new QGridLayout(continuous);
    m_continuous = new QCheckBox(QStringLiteral("Enable"), continuous);
    m_updateRate = new QLineEdit(continuous);
    m_updateRate->setMaximumWidth(60);
    auto* spin = new CUpDownButton(continuous);
    continuousLayout->addWidget(m_continuous, 0, 0, 1, 4);
    continuousLayout->addWidget(new QLabel(QStringLiteral("Update Rate"), continuous), 1, 0);
    continuousLayout->addWidget(m_updateRate, 1, 1);
    continuousLayout->addWidget(spin, 1, 2);
    continuousLayout->addWidget(new QLabel(QStringLiteral("sec"), continuous), 1, 3);
    continuousLayout->setColumnStretch(4, 1);
    right->addWidget(continuous);

    auto* logs = new QGridLayout;
    m_logMeasurements = new QCheckBox(QStringLiteral("Log measurement to file:"), this);
    m_measurementPath = new QLineEdit(this);
    m_measurementBrowse = new QPushButton(QStringLiteral("Browse..."), this);
    m_logWaveforms = new QCheckBox(QStringLiteral("Log waveforms to file:"), this);
    m_waveformPath = new QLineEdit(this);
    m_waveformBrowse = new QPushButton(QStringLiteral("Browse..."), this);
    logs->addWidget(m_logMeasurements, 0, 0, 1, 2);
    logs->addWidget(m_measurementPath, 1, 0);
    logs->addWidget(m_measurementBrowse, 1, 1);
    logs->addWidget(m_logWaveforms, 2, 0, 1, 2);
    logs->addWidget(m_waveformPath, 3, 0);
    logs->addWidget(m_waveformBrowse, 3, 1);
    right->addLayout(logs);
    right->addStretch(1);
    layout->addLayout(right, 1);

    // The tree and check boxes are filled before any signal is connected, so the initial state
    // never sets m_modified.
    BuildTree(capabilities);
    m_continuous->setChecked(m_values.continuous);
    m_updateRate->setText(QString::number(m_values.updateRate));
    m_logMeasurements->setChecked(m_values.logMeasurements);
    m_logWaveforms->setChecked(m_values.logWaveforms);
    // Paths use the local 8-bit encoding in both directions, matching Take.
    m_measurementPath->setText(QString::fromLocal8Bit(m_values.measurementLogPath.c_str()));
    m_waveformPath->setText(QString::fromLocal8Bit(m_values.waveformLogPath.c_str()));
    // The path edits and Browse buttons start enabled only when their log check box is ticked.
    UpdateLogEnables();

    connect(spin, &CUpDownButton::DeltaPos, this, &CConfigMeas::OnStep);
    for (QCheckBox* box : {m_logMeasurements, m_logWaveforms})
        connect(box, &QCheckBox::clicked, this, [this] {
            UpdateLogEnables();
            m_modified = true;
        });
    connect(m_tree, &CTreeCtrlX::CheckChanged, this, [this] { m_modified = true; });
    connect(m_measurementBrowse, &QPushButton::clicked, this, [this] { OnBrowse(false); });
    connect(m_waveformBrowse, &QPushButton::clicked, this, [this] { OnBrowse(true); });
}

void CConfigMeas::BuildTree(int capabilities)
{
    for (const TreeGroup& group : kGroups) {
        // Without the capability no Ext group exists, so Take rebuilds externalMask from its
        // carried bits alone.
        if (group.external && !(capabilities & CAP_EXT_INPUT))
            continue;
        const int mask = group.external ? m_values.externalMask : m_values.mainMask;
        auto* groupItem = new QTreeWidgetItem(m_tree, QStringList(QString::fromLatin1(group.text)));
        m_tree->SetStateImage(groupItem, CTreeCtrlX::STATE_UNCHECKED);
        for (const TreeItem& item : group.items) {
            auto* child = new QTreeWidgetItem(groupItem, QStringList(QString::fromLatin1(item.text)));
            child->setData(0, kBitRole, item.bit);
            m_tree->SetStateImage(child, CTreeCtrlX::STATE_UNCHECKED);
            // A child is checked when its bit is set in its group's mask; the same bit can be
            // checked in "Current" and unchecked in "Ext Current", since each reads its own mask.
            m_tree->SetCheckState(child, (mask & item.bit) ? CTreeCtrlX::CHECK : CTreeCtrlX::UNCHECK);
        }
    }
    m_tree->expandAll();
    // After expanding, the view is scrolled back to the first group; an empty tree is skipped.
    if (m_tree->topLevelItemCount() > 0)
        m_tree->scrollToItem(m_tree->topLevelItem(0), QAbstractItemView::PositionAtTop);
}

// Matching uses exact text; an empty item returns the group itself. A missing group or child, such
// as "Ext Voltage" without CAP_EXT_INPUT, gives nullptr.
QTreeWidgetItem* CConfigMeas::Item(const QString& group, const QString& item) const
{
    for (int g = 0; g < m_tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* groupItem = m_tree->topLevelItem(g);
        if (groupItem->text(0) != group)
            continue;
        if (item.isEmpty())
            return groupItem;
        for (int i = 0; i < groupItem->childCount(); ++i)
            if (groupItem->child(i)->text(0) == item)
                return groupItem->child(i);
    }
    return nullptr;
}

void CConfigMeas::UpdateLogEnables()
{
    m_measurementPath->setEnabled(m_logMeasurements->isChecked());
    m_measurementBrowse->setEnabled(m_logMeasurements->isChecked());
    m_waveformPath->setEnabled(m_logWaveforms->isChecked());
    m_waveformBrowse->setEnabled(m_logWaveforms->isChecked());
}

// Example: with "5" in the edit, the up arrow (delta -1) gives 6, while "64" gives 65, which is
// clamped back to 64.
void CConfigMeas::OnStep(int delta)
{
    // The up arrow (delta -1) raises the rate, within 1 to 64.
    const int rate = std::clamp(TextToInt(m_updateRate->text().toLatin1().toStdString()) - delta, kMinRate, kMaxRate);
    m_updateRate->setText(QString::number(rate));
    m_modified = true;
}

void CConfigMeas::OnBrowse(bool waveform)
{
    QFileDialog dialog(this, QStringLiteral("Specify Measurement Logging File"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(waveform ? QStringLiteral("Waveform Logs (*.wlg)") : QStringLiteral("Measurement Logs (*.mlg)"));
    // The default suffix is appended when the user types a name without an extension.
    dialog.setDefaultSuffix(waveform ? QStringLiteral("wlg") : QStringLiteral("mlg"));
    // The log is appended to, never overwritten.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setOption(QFileDialog::ReadOnly, false);
    QLineEdit* edit = waveform ? m_waveformPath : m_measurementPath;
    // The dialog opens on the current path when there is one.
    if (!edit->text().isEmpty())
        dialog.selectFile(edit->text());
    // Cancelling, or accepting with no file, leaves the path and the modified flag as they were.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Log paths are at most 255 characters long; cutting a longer one would
    // name another file, so it is refused and the old path stays.
    const QString chosen = dialog.selectedFiles().front();
    // Length is counted in QString characters, so a 256-character path is refused.
    if (chosen.size() > kMaxLogPath) {
        ShowPrompt(Format("The path of the log file is longer than %d characters:\n%s\nPlease choose a shorter one.",
                          kMaxLogPath, chosen.toLatin1().constData()));
        return;
    }
    // The file is made at the first measurement logged; asked here, as a
    // mistyped name shows before anything is written there.
    if (!QFileInfo::exists(chosen) &&
        ShowPrompt(Format("The log file does not exist yet:\n%s\nCreate it?", chosen.toLatin1().constData()),
                   PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    // Only the edit of the log that was browsed for changes; its check box is left alone.
    edit->setText(chosen);
    m_modified = true;
}

// The rate is checked first, so a refused rate leaves every field of m_values unchanged.
bool CConfigMeas::Take()
{
    int rate = 0;
    if (!TakeInt(m_updateRate, kMinRate, kMaxRate, rate))
        return false;
    m_values.updateRate = rate;
    m_values.continuous = m_continuous->isChecked();
    m_values.logMeasurements = m_logMeasurements->isChecked();
    m_values.logWaveforms = m_logWaveforms->isChecked();
    m_values.measurementLogPath = m_measurementPath->text().toLocal8Bit().toStdString();
    m_values.waveformLogPath = m_waveformPath->text().toLocal8Bit().toStdString();

    // Every checked item from the first "Ext" group on belongs to the
    // external analyzer.
    int main = 0;
    int external = 0;
    bool inExternal = false;
    // Group items are visited only for their labels; only checked children contribute bits, and
    // inExternal never switches back once set.
    for (QTreeWidgetItem* item = m_tree->topLevelItem(0); item; item = m_tree->NextItem(item)) {
        if (!item->parent() && item->text(0).left(3).compare(QLatin1String("Ext"), Qt::CaseInsensitive) == 0)
            inExternal = true;
        if (!item->parent() || !m_tree->IsChecked(item))
            continue;
        (inExternal ? external : main) |= item->data(0, kBitRole).toInt();
    }
    // The carried high bits of the old mask survive and everything below them comes from the tree:
    // an old mask of 0xE0000003 and tree bits of 0x4 give 0xE0000004.
    m_values.mainMask = (m_values.mainMask & kCarriedBits) | main;
    m_values.externalMask = (m_values.externalMask & kCarriedBits) | external;
    return true;
}
