#pragma once
// The application: installs the Qt implementations of the platform services,
// creates the document, the main frame and the main view, opens the start-up
// file, and carries out the document's menu commands.

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "app/KestrixDoc.h"
#include "ui/platform/PleaseWaitDlg.h"
#include "ui/platform/QtBusyIndicator.h"
#include "ui/platform/QtProfile.h"
#include "ui/platform/QtPrompt.h"
#include "ui/platform/QtTransferRunner.h"

class CACsrcView;
class CCommandViewerController;
class CMainFrame;
class CSetupCommands;
class CLineTestCommands;
class QtIoConfigurationDialog;
class CTransientEditorDlg;

class CAcSrcApp : public QObject {
    Q_OBJECT
public:
    CAcSrcApp();
    ~CAcSrcApp() override;

    // Start-up: the named file, else "default.set" in the working directory,
    // else a new simulated document. Shows the main window. A transient list
    // (*.tls), waveform (*.wfm) or modulation profile (*.mpf) is opened in
    // its editor once the main window is up, over "default.set".
    void InitInstance(const QString& fileToOpen);
    static bool IsEditorFile(const QString& path);
    void OpenInEditor(const QString& path);
    // Start-up for an automation client: a new simulated document and no
    // window until a message has to be shown.
    void InitAutomation();
    bool IsStartedForAutomation() const { return m_startedForAutomation; }

    CKestrixDoc& Document() { return *m_document; }
    CMainFrame& MainFrame() { return *m_frame; }
    CACsrcView& View() { return *m_view; }

    bool OpenFile(const QString& path);
    // Asks to save a modified document; false when the user cancelled.
    bool SaveModified();

    void OnFileNew();
    void OnFileOpen();
    // A file of the recent file list: like File > Open, it asks to save a
    // modified document first.
    void OnOpenRecentFile(const QString& path);
    void OnFileSave();
    void OnFileSaveAs();
    void OnIoConfiguration();
    void OnSimulatedOperation();
    void OnRefreshInstrumentState();
    void OnResetSource();
    void OnInstrumentCommands();
    void OnAbout();
    // "Output Transients...": opens the transient editor, or brings it up.
    void OnOutputTransients();
    CTransientEditorDlg* TransientEditor() const;
    bool IsTransientEditorOpen() const;
    // The transfer time window exists (the Tests menu's commands).
    bool IsTransferTimeOpen() const;
    CLineTestCommands* LineTestCommands() const { return m_lineTestCommands; }

private:
    void StartForAutomation();
    bool SaveTo(const QString& path);
    QtIoConfigurationDialog IoDialog();
    void AddRecentFile(const QString& path);
    QStringList RecentFiles();
    void UpdateTitle();

    QtProfile m_profile;
    QtPrompt m_prompt;
    QtProgressWindow m_progress;
    QtBusyIndicator m_busy;
    QtTransferRunner m_transferRunner;
    ScopedService<Profile> m_profileScope{m_profile};
    ScopedService<Prompt> m_promptScope{m_prompt};
    ScopedService<ProgressWindow> m_progressScope{m_progress};
    ScopedService<BusyIndicator> m_busyScope{m_busy};
    ScopedService<TransferRunner> m_transferScope{m_transferRunner};
    std::unique_ptr<CKestrixDoc> m_document;
    std::unique_ptr<CMainFrame> m_frame;
    CACsrcView* m_view = nullptr; // owned by the frame
    // Declared after the frame, so the viewer goes before its owner.
    std::unique_ptr<CCommandViewerController> m_commandViewer;
    bool m_startedForAutomation = false;
    QPointer<CTransientEditorDlg> m_transientEditor;
    CSetupCommands* m_setupCommands = nullptr; // owned by the frame
    CLineTestCommands* m_lineTestCommands = nullptr; // owned by the frame
};
