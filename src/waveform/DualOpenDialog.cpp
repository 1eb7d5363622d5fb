/*
 * Extends QFileDialog, forced to Qt's own widget, with an options panel of two radio pairs
 * (waveform type and separator) added as a new bottom row of its grid layout. The constructor sets
 * the mode, the title and three name filters, and the position of each filter gives file types 1
 * to 3. Choosing a filter, whether the user picks it or SelectFileType sets it, runs
 * OnFileTypeChanged. That method stores the type, enables the radios only for types 2 and 3, and
 * switches the default suffix. Choice is read after the dialog closes and returns the first
 * selected file, the stored type and the two checked radios.
 */
#include "waveform/DualOpenDialog.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Indexed by file type minus one, so the order must match that of m_filters.
const char* const kSuffixes[] = {"wfm", "txt", "prn"};

QGroupBox* RadioGroup(const QString& title, QRadioButton* first, QRadioButton* second, QWidget* parent)
{
    auto* group = new QGroupBox(title, parent);
    auto* layout = new QHBoxLayout(group);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addStretch(1);
    // The button group keeps one radio of each pair checked; it is owned by the group box.
    auto* buttons = new QButtonGroup(group);
    buttons->addButton(first);
    buttons->addButton(second);
    return group;
}

} // namespace

CDualOpenDialog::CDualOpenDialog(bool save, const QString& path, QWidget* parent) : QFileDialog(parent)
{
    // The options panel needs Qt's own dialog; the platform's has no room for it.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::ReadOnly, false);
    setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    setWindowTitle(save ? QStringLiteral("Save As") : QStringLiteral("Open"));
    // OnFileTypeChanged looks up the exact filter string in this list, so the open and save texts
    // may differ but their order (wfm, txt, prn) must stay the same.
    m_filters = save ? QStringList{QStringLiteral("Waveform Files (*.wfm)"), QStringLiteral("Export Text File (*.txt)"),
                                   QStringLiteral("Mathcad Export (*.prn)")}
                     : QStringList{QStringLiteral("Waveform Files (*.wfm)"), QStringLiteral("Import Text File (*.txt)"),
                                   QStringLiteral("Mathcad Import (*.prn)")};
    setNameFilters(m_filters);
    setDefaultSuffix(QStringLiteral("wfm"));
    // "Untitled" is the name of a data set that has never been saved, so it is not proposed as a
    // file name.
    if (save && !path.isEmpty() && path != QStringLiteral("Untitled"))
        selectFile(path);

    m_voltage = new QRadioButton(QStringLiteral("Voltage"), this);
    m_harmonics = new QRadioButton(QStringLiteral("Harmonics"), this);
    m_tab = new QRadioButton(QStringLiteral("Tab"), this);
    m_comma = new QRadioButton(QStringLiteral("Comma"), this);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("IDD_OPENEXT"));
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(RadioGroup(QStringLiteral("Waveform Type"), m_voltage, m_harmonics, panel));
    panelLayout->addWidget(RadioGroup(QStringLiteral("Separator"), m_tab, m_comma, panel));
    // The panel becomes a new last row spanning every column; if the layout is not a grid, the
    // panel is never placed.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(panel, grid->rowCount(), 0, 1, grid->columnCount());
    m_voltage->setChecked(true);
    m_tab->setChecked(true);
    // The panel starts disabled because file type 1 starts out selected.
    for (QRadioButton* radio : {m_voltage, m_harmonics, m_tab, m_comma})
        radio->setEnabled(false);

    connect(this, &QFileDialog::filterSelected, this, &CDualOpenDialog::OnFileTypeChanged);
}

void CDualOpenDialog::OnFileTypeChanged(const QString& filter)
{
    const auto index = m_filters.indexOf(filter);
    // A filter not in the list counts as type 1; for example "Import Text File (*.txt)" is at
    // index 1, so it gives type 2 and the suffix "txt".
    m_fileType = index < 0 ? 1 : static_cast<int>(index) + 1;
    const bool text = m_fileType != 1;
    for (QRadioButton* radio : {m_voltage, m_harmonics, m_tab, m_comma})
        radio->setEnabled(text);
    setDefaultSuffix(QString::fromLatin1(kSuffixes[m_fileType - 1]));
}

void CDualOpenDialog::SelectFileType(int type)
{
    // Values outside 1 to 3 are ignored and the current type is kept.
    if (type < 1 || type > 3)
        return;
    selectNameFilter(m_filters[type - 1]);
    // filterSelected reports only the user's choices, so the handler is called directly after the
    // filter is set from code.
    OnFileTypeChanged(m_filters[type - 1]);
}

DualFileChoice CDualOpenDialog::Choice() const
{
    DualFileChoice choice;
    const QStringList files = selectedFiles();
    // With nothing selected the path is empty, while the type and the radios are still reported.
    choice.path = files.isEmpty() ? QString() : files.first();
    choice.fileType = m_fileType;
    choice.voltage = m_voltage->isChecked();
    choice.tab = m_tab->isChecked();
    return choice;
}
