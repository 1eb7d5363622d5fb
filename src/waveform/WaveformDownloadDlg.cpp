/*
 * Runs the download dialog. The constructor lays out a name field, the source's sorted catalogue
 * and Add, Delete and Close buttons, then fills the list from the source. Typing goes through
 * OnNameEdited, which trims the text at the first character the name rule refuses; LookUpTypedName
 * then sets the buttons and m_replace from whether the catalogue holds the name. Picking a list
 * entry sets the same state through OnNameSelected. OnOk cuts the name, stores the points handed
 * to the constructor and ends the dialog with StoreWaveform's result, while OnDelete removes a
 * name from the source and the list and keeps the dialog open.
 */
#include "waveform/WaveformDownloadDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "instrument/AcPowerSource.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "waveform/WaveformDownload.h"

namespace {

// Names reach the source and the name helpers as Latin-1 bytes; characters outside Latin-1 cannot
// be represented.
std::string Latin1(const QString& text) { return text.toLatin1().toStdString(); }

} // namespace

CWaveformDownloadDlg::CWaveformDownloadDlg(CACPowerSource& source, const double* points, int count,
                                           std::function<void()> shapesChanged, QWidget* parent)
    : QDialog(parent), m_source(source), m_points(points), m_count(count), m_shapesChanged(std::move(shapesChanged))
{
    setWindowTitle(QStringLiteral("Download Waveform"));
    auto* layout = new QHBoxLayout(this);

    auto* names = new QVBoxLayout;
    auto* label = new QLabel(QStringLiteral("AC Source Waveform Name:"), this);
    m_name = new QLineEdit(this);
    label->setBuddy(m_name);
    m_list = new QListWidget(this);
    m_list->setSortingEnabled(true);
    names->addWidget(label);
    names->addWidget(m_name);
    names->addWidget(m_list);
    layout->addLayout(names, 1);

    auto* buttons = new QVBoxLayout;
    m_ok = new QPushButton(QStringLiteral("Add Waveform"), this);
    m_ok->setDefault(true);
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setAutoDefault(false);
    m_delete->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    connect(m_name, &QLineEdit::textEdited, this, &CWaveformDownloadDlg::OnNameEdited);
    connect(m_list, &QListWidget::itemClicked, this, &CWaveformDownloadDlg::OnNameSelected);
    // Choosing with the keyboard too; the list's own changes are made with
    // its signals blocked.
    connect(m_list, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* item) { OnNameSelected(item); });
    connect(m_ok, &QPushButton::clicked, this, &CWaveformDownloadDlg::OnOk);
    connect(m_delete, &QPushButton::clicked, this, &CWaveformDownloadDlg::OnDelete);
    connect(m_close, &QPushButton::clicked, this, &CWaveformDownloadDlg::reject);

    // Both buttons start disabled because the name field is empty; LookUpTypedName or
    // OnNameSelected enables them.
    m_ok->setEnabled(false);
    m_delete->setEnabled(false);
    FillList();
    m_name->setFocus();
    resize(360, 240);
}

void CWaveformDownloadDlg::FillList()
{
    m_list->clear();
    std::vector<std::string> names;
    // When the catalogue cannot be read, the list stays empty because it was cleared above, so
    // every typed name is treated as a new one.
    if (m_source.GetWaveformCatalog(names) != 0) {
        ShowPrompt(WaveformDownloadMessageText(WAVE_MSG_CATALOG_FAILED), PromptIcon::Warning);
        return;
    }
    // The block covers only the adds, so they do not re-enter OnNameSelected; clear() above may
    // still report a null current item, which OnNameSelected ignores.
    const QSignalBlocker quiet(m_list);
    for (const std::string& name : names)
        m_list->addItem(QString::fromLatin1(name));
}

QListWidgetItem* CWaveformDownloadDlg::FindInList(const QString& name) const
{
    // The comparison goes through SameWaveformName, so case does not matter; the first match is
    // returned.
    for (int i = 0; i < m_list->count(); ++i)
        if (SameWaveformName(Latin1(m_list->item(i)->text()), Latin1(name)))
            return m_list->item(i);
    return nullptr;
}

void CWaveformDownloadDlg::OnNameEdited(const QString& text)
{
    const std::string typed = Latin1(text);
    const size_t bad = FindBadNameCharacter(typed);
    // For example "A1-b" gives bad = 2 and the field becomes "A1"; a leading digit gives 0 and
    // empties it. setText does not emit textEdited, so this does not recurse.
    if (bad != std::string::npos) {
        ShowPrompt(BadNameMessage(typed), PromptIcon::Warning);
        m_name->setText(text.left(static_cast<int>(bad)));
    }
    LookUpTypedName(m_name->text());
}

void CWaveformDownloadDlg::LookUpTypedName(const QString& name)
{
    const bool builtIn = CACPowerSource::IsBuiltInShape(Latin1(name));
    m_ok->setEnabled(!name.isEmpty() && !builtIn);
    // m_replace makes StoreWaveform skip defining the name, so it is true only when the catalogue
    // already lists that name.
    m_replace = FindInList(name) != nullptr;
    m_ok->setText(m_replace ? QStringLiteral("Replace Waveform") : QStringLiteral("Add Waveform"));
    m_delete->setEnabled(m_replace && !builtIn);
}

void CWaveformDownloadDlg::OnNameSelected(QListWidgetItem* item)
{
    if (item == nullptr)
        return;
    m_name->setText(item->text());
    // A listed name already exists on the source, so a pick always means replace; built-in shapes
    // stay selectable but cannot be stored or deleted.
    m_replace = true;
    m_ok->setText(QStringLiteral("Replace"));
    const bool builtIn = CACPowerSource::IsBuiltInShape(Latin1(item->text()));
    m_ok->setEnabled(!builtIn);
    m_delete->setEnabled(!builtIn);
}

void CWaveformDownloadDlg::OnOk()
{
    if (!m_ok->isEnabled())
        return;
    int result;
    {
        // The busy cursor is scoped so it is restored before done() closes the dialog; every
        // StoreWaveform result, failures included, ends the dialog and becomes exec()'s return
        // value.
        BusyCursor busy;
        const std::string name = CutWaveformName(Latin1(m_name->text()));
        result = StoreWaveform(m_source, name, m_replace, m_points, m_count);
        if (result == WAVE_STORE_DONE && m_shapesChanged)
            m_shapesChanged();
    }
    done(result);
}

void CWaveformDownloadDlg::OnDelete()
{
    const QString name = m_name->text();
    WaveformDeleteResult result;
    {
        BusyCursor busy;
        // refuseActive stops the shape currently on the output from being deleted.
        result = DeleteStoredWaveform(m_source, Latin1(name), true);
    }
    switch (result) {
    case WaveformDeleteResult::Active:
        // Nothing was sent, so the list and the views are left as they are.
        ShowPrompt(WaveformDownloadMessageText(WAVE_MSG_DELETE_ACTIVE), PromptIcon::Warning);
        return;
    case WaveformDeleteResult::Refused:
        ShowPrompt(WaveformDownloadMessageText(WAVE_MSG_DELETE_FAILED), PromptIcon::Warning);
        break;
    case WaveformDeleteResult::Deleted: {
        // Deleting the current item would otherwise fire currentItemChanged and refill the field
        // from another entry; LookUpTypedName then puts the buttons back in the Add state for the
        // name, which is no longer listed.
        const QSignalBlocker quiet(m_list);
        delete FindInList(name);
        m_list->setCurrentItem(nullptr);
        LookUpTypedName(name);
        break;
    }
    }
    // Runs after Refused as well as after Deleted; only Active returns before it.
    if (m_shapesChanged)
        m_shapesChanged();
}

// Close, Escape and the close box all end here with WAVE_STORE_CLOSED (2), which the editor treats
// as no download.
void CWaveformDownloadDlg::reject() { done(WAVE_STORE_CLOSED); }
