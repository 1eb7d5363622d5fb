/*
 * Runs the main window's life cycle around one CKestrixDoc. It builds the frame and view, wires
 * view signals to frame panes, and loads "default.set" or a given file at start-up. File menu
 * handlers pass through SaveModified, then OpenFile, SaveTo or NewDocument, each refreshing the
 * title and recent-file list. Automation start-up skips the start-up file and shows the window
 * only when a prompt needs it. The transient editor is a single modeless window whose pointer is
 * cleared on close.
 */
#include "app/AcSrcApp.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include "app/InstrumentFactory.h"
#include "app/MainFrame.h"
#include "app/LineTestCommands.h"
#include "app/SetupCommands.h"
#include "app/PowerLineCommands.h"
#include "app/ProgramIdentity.h"
#include "io/IoConfigDlg.h"
#include "transient/TransientEditorDlg.h"
#include "ui/mainview/AcsrcView.h"
#include "ui/mainview/CommandViewerDlg.h"
#include "ui/platform/ProgramTitle.h"
#include "waveform/WaveformEditorDlg.h"

namespace {
// The recent list lives in settings keys "Recent File List/File1" to "File4".
constexpr int kRecentFileCount = 4;
const QString kFilter = QStringLiteral("AC src settings (*.set)");
} // namespace

CAcSrcApp::CAcSrcApp() : m_document(std::make_unique<CKestrixDoc>(&MakeInstrument)) {}

CAcSrcApp::~CAcSrcApp() = default;

void CAcSrcApp::InitInstance(const QString& fileToOpen)
{
    m_frame = std::make_unique<CMainFrame>(*this);
    // After setCentralWidget the frame owns the view, so m_view is a plain pointer.
    m_view = new CACsrcView(*m_document);
    m_frame->setCentralWidget(m_view);
    // The view posts the I/O configuration command; it runs once the view's
    // own handler has returned.
    connect(m_view, &CACsrcView::IoConfigurationRequested, this, &CAcSrcApp::OnIoConfiguration,
            Qt::QueuedConnection);
    connect(m_view, &CACsrcView::StatusPanesChanged, m_frame.get(),
            [frame = m_frame.get()](const QString& connection, const QString& model, bool outputOn) {
                frame->SetConnectionPane(connection);
                frame->SetModelPane(model);
                frame->SetOutputPane(outputOn);
            });
    connect(m_view, &CACsrcView::StatusTextChanged, m_frame.get(), &CMainFrame::SetStatusText);
    m_setupCommands = new CSetupCommands(*this);
    new CPowerLineCommands(*this); // owned by the frame
    m_lineTestCommands = new CLineTestCommands(*this);
    // The instrument's ShowCommandLog opens the one command viewer; it
    // keeps its place in the document.
    m_commandViewer = std::make_unique<CCommandViewerController>(
        m_frame.get(), [this] { return m_document->Settings().commandLogPlacement; },
        [this](const CCommandViewerDlg::Placement& placement) {
            // Writing the placement back to the settings keeps the viewer's position with the
            // document.
            m_document->Settings().commandLogPlacement = placement;
        });
    // Prompts and progress windows are parented to the frame before any file is opened, so load
    // messages have an owner.
    m_prompt.SetParent(m_frame.get());
    m_progress.SetParent(m_frame.get());
    // Set only by InitAutomation, which calls InitInstance with no file.
    if (m_startedForAutomation) {
        StartForAutomation();
        return;
    }
    // A transient list, waveform or profile opens in its editor over the
    // start-up configuration; any other file is a configuration.
    const bool editorFile = IsEditorFile(fileToOpen);
    // For "list.TLS", startFile becomes "default.set" and the list opens in its editor afterwards.
    // For "bench.set", that file itself is loaded.
    const QString startFile = fileToOpen.isEmpty() || editorFile ? QStringLiteral("default.set") : fileToOpen;
    // A missing start-up file is the normal first run: no message for it.
    const bool quietFallback = startFile != fileToOpen && !QFileInfo::exists(startFile);
    // When the load fails, the user has already seen its message, and a fresh document is opened
    // instead.
    if (quietFallback || !OpenFile(startFile)) {
        m_document->NewDocument(true, nullptr);
        m_document->Instrument().Open();
    }
    m_frame->UpdateRecentFiles(RecentFiles());
    UpdateTitle();
    // At least 1000x640, or larger if the frame's size hint asks for it.
    m_frame->resize(m_frame->sizeHint().expandedTo(QSize(1000, 640)));
    m_frame->show();
    // The view subscribes to the document here, after the start-up file, so
    // the instrument state is read once.
    m_view->OnInitialUpdate();
    // A zero-delay timer runs once the event loop starts, after the window is shown and the view
    // is subscribed.
    if (editorFile)
        QTimer::singleShot(0, this, [this, fileToOpen] { OpenInEditor(fileToOpen); });
}

bool CAcSrcApp::IsEditorFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Case-insensitive: "A.WFM" counts as an editor file.
    return suffix == QLatin1String("tls") || suffix == QLatin1String("wfm") || suffix == QLatin1String("mpf");
}

void CAcSrcApp::OpenInEditor(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("tls")) {
        // Creates the editor or raises the open one, so m_transientEditor is set before OpenFile.
        OnOutputTransients();
        m_transientEditor->OpenFile(path);
    } else if (suffix == QLatin1String("wfm")) {
        // The waveform editor is modal and lives only for this call.
        CWaveformEditorDlg editor(*m_document, m_frame.get());
        editor.OpenFile(path);
        editor.exec();
    } else if (suffix == QLatin1String("mpf")) {
        m_lineTestCommands->OpenModulationProfile(path);
    }
}

void CAcSrcApp::InitAutomation()
{
    // The flag must be set before InitInstance, which branches on it.
    m_startedForAutomation = true;
    InitInstance({});
}

void CAcSrcApp::StartForAutomation()
{
    // The client drives a new document; "default.set" is not read.
    m_document->NewDocument(true, nullptr);
    m_document->Instrument().Open();
    UpdateTitle();
    m_frame->resize(m_frame->sizeHint().expandedTo(QSize(1000, 640)));
    // A message for the person at the program comes with the main window,
    // so the failure it reports has its context and the I/O configuration
    // it offers has its owner.
    m_prompt.SetBeforeShow([frame = m_frame.get()] {
        // Shows the hidden frame once, just before the first prompt.
        if (!frame->isVisible())
            frame->show();
    });
    m_view->OnInitialUpdate();
}

bool CAcSrcApp::OpenFile(const QString& path)
{
    const auto result = m_document->LoadFile(path.toLocal8Bit().toStdString());
    // Only a successful load enters the recent list. Title and views refresh either way, so a
    // failed load still shows the document's current state.
    if (result == CKestrixDoc::LoadResult::Loaded)
        AddRecentFile(path);
    UpdateTitle();
    m_document->UpdateAllViews(HINT_REFRESH);
    return result == CKestrixDoc::LoadResult::Loaded;
}

bool CAcSrcApp::SaveModified()
{
    if (!m_document->IsModified())
        return true;
    const QString name = m_document->GetPathName().empty()
                             ? QStringLiteral("Untitled")
                             : QFileInfo(QString::fromLocal8Bit(m_document->GetPathName())).fileName();
    const auto answer = QMessageBox::question(m_frame.get(), ProgramTitle(), tr("Save changes to %1?").arg(name),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Cancel stops the caller's action. No lets it go on without saving.
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::No)
        return true;
    QString path = QString::fromLocal8Bit(m_document->GetPathName());
    if (path.isEmpty())
        path = QFileDialog::getSaveFileName(m_frame.get(), {}, {}, kFilter);
    // A cancelled dialog returns false, as Cancel does. Unlike OnFileSaveAs, no ".set" is added
    // here.
    return !path.isEmpty() && SaveTo(path);
}

void CAcSrcApp::OnFileNew()
{
    if (!SaveModified())
        return;
    m_document->NewDocument(true, nullptr);
    m_document->Instrument().Open();
    UpdateTitle();
    m_document->UpdateAllViews(HINT_REFRESH);
}

void CAcSrcApp::OnFileOpen()
{
    if (!SaveModified())
        return;
    const QString path = QFileDialog::getOpenFileName(m_frame.get(), {}, {}, kFilter);
    if (!path.isEmpty())
        OpenFile(path);
}

void CAcSrcApp::OnOpenRecentFile(const QString& path)
{
    if (SaveModified())
        OpenFile(path);
}

void CAcSrcApp::OnFileSave()
{
    if (m_document->GetPathName().empty())
        OnFileSaveAs();
    else
        SaveTo(QString::fromLocal8Bit(m_document->GetPathName()));
}

void CAcSrcApp::OnFileSaveAs()
{
    QString path = QFileDialog::getSaveFileName(m_frame.get(), {}, {}, kFilter);
    if (path.isEmpty())
        return;
    // "bench" becomes "bench.set"; "bench.txt" keeps its own suffix.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".set");
    SaveTo(path);
}

bool CAcSrcApp::SaveTo(const QString& path)
{
    // A failed save leaves the recent list and title untouched.
    if (!m_document->SaveFile(path.toLocal8Bit().toStdString()))
        return false;
    AddRecentFile(path);
    UpdateTitle();
    return true;
}

QtIoConfigurationDialog CAcSrcApp::IoDialog()
{
    // The dialog reaches the instrument through a callback, so it always gets the document's
    // current instrument.
    return QtIoConfigurationDialog([this]() -> CACPowerSource& { return m_document->Instrument(); }, m_frame.get());
}

void CAcSrcApp::OnIoConfiguration()
{
    // Asked for in a failure box in the middle of a measurement whose next
    // transfer now waits: the dialog opens once that is over (its timer is
    // held back meanwhile).
    if (QtTransferRunner::IsRunning()) {
        // Checks again every 100 ms until the transfer has ended.
        QTimer::singleShot(100, this, &CAcSrcApp::OnIoConfiguration);
        return;
    }
    QtIoConfigurationDialog dialog = IoDialog();
    m_document->RunIoConfiguration(dialog);
    m_frame->UpdateCommandStates();
}

void CAcSrcApp::OnSimulatedOperation()
{
    // Simulated now: go live and configure the connection at once.
    const bool goLive = m_document->IsSimulated();
    QtIoConfigurationDialog dialog = IoDialog();
    // A simulated document gets false together with the dialog. Otherwise it gets true, and the
    // new instrument is opened, as in OnFileNew.
    m_document->NewDocument(!goLive, &dialog);
    if (!goLive)
        m_document->Instrument().Open();
    m_frame->UpdateCommandStates();
    UpdateTitle();
    m_document->UpdateAllViews(HINT_REFRESH);
}

void CAcSrcApp::OnRefreshInstrumentState() { m_document->UpdateAllViews(HINT_REFRESH); }

void CAcSrcApp::OnResetSource()
{
    try {
        // The busy cursor lasts for the whole reset and is restored even when it throws.
        BusyCursor busy;
        m_document->Reset();
    } catch (const CAcSrcException& e) {
        // A failed reset is reported as an error prompt and goes no further.
        ShowPrompt(e.GetMessage(), PromptIcon::Error);
    }
}

void CAcSrcApp::OnInstrumentCommands() { m_document->Instrument().ShowCommandLog(true); }

CTransientEditorDlg* CAcSrcApp::TransientEditor() const { return m_transientEditor; }
bool CAcSrcApp::IsTransientEditorOpen() const { return m_transientEditor != nullptr; }
bool CAcSrcApp::IsTransferTimeOpen() const { return m_lineTestCommands && m_lineTestCommands->IsTransferTimeOpen(); }

void CAcSrcApp::OnOutputTransients()
{
    // Only one transient editor exists; asking again brings it to the front.
    if (m_transientEditor) {
        m_transientEditor->raise();
        m_transientEditor->activateWindow();
        return;
    }
    m_transientEditor = new CTransientEditorDlg(*m_document, m_frame.get());
    m_transientEditor->SetMeasurementFetcher([this] { m_view->TakeMeasurement(); });
    // On close the dialog is deleted later, not at once, because its own signal is still being
    // handled. The pointer is cleared so the next request builds a new editor.
    connect(m_transientEditor, &CTransientEditorDlg::Closed, this, [this] {
        if (m_transientEditor)
            m_transientEditor->deleteLater();
        m_transientEditor = nullptr;
        m_view->SetTransientEditorOpen(false);
        m_frame->UpdateCommandStates();
    });
    // Measurements trigger only the acquisition while the editor is open.
    m_view->SetTransientEditorOpen(true);
    m_frame->UpdateCommandStates();
    m_transientEditor->show();
}

void CAcSrcApp::OnAbout() { CreateAboutBox(m_frame.get())->exec(); }

QStringList CAcSrcApp::RecentFiles()
{
    QStringList files;
    for (int i = 1; i <= kRecentFileCount; ++i) {
        // Empty slots are skipped, so the list can hold fewer than four entries.
        const QString file = m_profile.Settings().value(QStringLiteral("Recent File List/File%1").arg(i)).toString();
        if (!file.isEmpty())
            files << file;
    }
    return files;
}

void CAcSrcApp::AddRecentFile(const QString& path)
{
    QStringList files = RecentFiles();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Example: with [a, b, c, d], adding c gives [c, a, b, d]; adding e gives [e, a, b, c].
    files.removeAll(absolute);
    files.prepend(absolute);
    while (files.size() > kRecentFileCount)
        files.removeLast();
    for (int i = 0; i < kRecentFileCount; ++i)
        m_profile.Settings().setValue(QStringLiteral("Recent File List/File%1").arg(i + 1), files.value(i));
    // Can run before the frame exists, so the frame is only updated when present.
    if (m_frame)
        m_frame->UpdateRecentFiles(files);
}

void CAcSrcApp::UpdateTitle()
{
    const QString name = m_document->GetPathName().empty()
                             ? QStringLiteral("Untitled")
                             : QFileInfo(QString::fromLocal8Bit(m_document->GetPathName())).fileName();
    // For example "bench.set - " followed by the program title.
    m_frame->setWindowTitle(name + QStringLiteral(" - ") + ProgramTitle());
    // Names the document for what is remembered per document (the unit under test of a record).
    m_frame->setWindowFilePath(QString::fromLocal8Bit(m_document->GetPathName()));
    m_frame->UpdateCommandStates();
}
