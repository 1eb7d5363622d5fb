/*
 * Builds the main window's menus, toolbar and three status panes, and routes most commands to the
 * application object, the view or the help window. The constructor's order matters: CreateMenus
 * leaves the View menu empty, CreateToolBar adds the toolbar and status bar toggles to it, and
 * AddViewCommands appends the zoom and command-viewer items after them. Menus made here are found
 * again by their object names. UpdateCommandStates and closeEvent ask the application whether the
 * transient editor is open and whether unsaved changes may be dropped.
 */
#include "app/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include "app/AcSrcApp.h"
#include "records/TestRecordsDlg.h"
#include "ui/help/HelpWindow.h"
#include "ui/platform/AccessKeys.h"
#include "ui/mainview/AcsrcView.h"
#include "ui/platform/ProgramTitle.h"
#include "waveform/WaveformEditorDlg.h"

CMainFrame::CMainFrame(CAcSrcApp& app, QWidget* parent) : QMainWindow(parent), m_app(app)
{
    setWindowTitle(ProgramTitle());
    CreateMenus();
    CreateToolBar();
    AddViewCommands();
    CreateStatusBar();
}

void CMainFrame::CreateMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(QStringLiteral("&New Configuration..."), QKeySequence::New, &m_app, &CAcSrcApp::OnFileNew);
    file->addAction(QStringLiteral("&Open Configuration..."), QKeySequence::Open, &m_app, &CAcSrcApp::OnFileOpen);
    file->addAction(QStringLiteral("&Save Configuration"), QKeySequence::Save, &m_app, &CAcSrcApp::OnFileSave);
    file->addAction(QStringLiteral("Save Configuration &As..."), &m_app, &CAcSrcApp::OnFileSaveAs);
    file->addSeparator();
    // Printing goes through the view: it prints its measurement display.
    file->addAction(tr("&Print..."), QKeySequence::Print, this, [this] { m_app.View().OnFilePrint(); });
    file->addAction(tr("Print Pre&view"), this, [this] { m_app.View().OnFilePrintPreview(); });
    file->addAction(tr("P&rint Setup..."), this, [this] { m_app.View().OnFilePrintSetup(); });
    file->addSeparator();
    // The test records window is shown with this frame as its parent.
    file->addAction(QStringLiteral("Test &Records..."), this, [this] { ShowTestRecords(this); });
    file->addSeparator();
    // Left empty here; UpdateRecentFiles fills it and sets whether it is enabled.
    m_recentMenu = file->addMenu(tr("Recent &Files"));
    file->addSeparator();
    // Exit closes the window, so it passes through closeEvent and its save check.
    file->addAction(tr("E&xit"), QKeySequence::Quit, this, &QWidget::close);

    QMenu* view = menuBar()->addMenu(tr("&View"));
    // The toolbar and status bar toggles are added once both exist.
    view->setObjectName(QStringLiteral("viewMenu"));

    QMenu* measure = menuBar()->addMenu(tr("&Measure"));
    measure->setObjectName(QStringLiteral("measureMenu"));
    measure->addAction(QStringLiteral("Start Measurement"), this, [this] { m_app.View().OnMeasure(); });

    QMenu* source = menuBar()->addMenu(tr("&Source"));
    m_ioConfigAction =
        source->addAction(QStringLiteral("I/O &Configuration..."), &m_app, &CAcSrcApp::OnIoConfiguration);
    source->addAction(QStringLiteral("Output &Transients..."), &m_app, &CAcSrcApp::OnOutputTransients);
    // A new modal editor is made on each choice and destroyed when it closes.
    source->addAction(QStringLiteral("Arbitrary &Waveforms..."), this, [this] {
        CWaveformEditorDlg editor(m_app.Document(), this);
        editor.exec();
    });
    m_simulatedAction = source->addAction(QStringLiteral("&Simulated Operation"), &m_app,
                                          &CAcSrcApp::OnSimulatedOperation);
    // Its check mark is set only in UpdateCommandStates, from the document's simulated flag.
    m_simulatedAction->setCheckable(true);
    source->addAction(QStringLiteral("R&efresh Instrument State"), &m_app, &CAcSrcApp::OnRefreshInstrumentState);

    // The Tests menu may already exist if the line test commands were created first; both sides
    // search by object name.
    QMenu* tests = menuBar()->findChild<QMenu*>(QStringLiteral("testsMenu"));
    if (!tests) {
        tests = menuBar()->addMenu(tr("&Tests"));
        tests->setObjectName(QStringLiteral("testsMenu"));
    }
    tests->addAction(QStringLiteral("RTCA / &DO-160..."), this, [this] { m_app.View().OnDo160(); });

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    help->addAction(QStringLiteral("&Contents..."), QKeySequence::HelpContents, this,
                    [] { HelpWindow::Instance().ShowContents(); });
    help->addAction(QStringLiteral("&Search for help on..."), this, [] { HelpWindow::Instance().ShowSearch(); });
    help->addSeparator();
    // Installed on the application object, this filter sees the events of every window, the
    // dialogs included.
    qApp->installEventFilter(new HelpKeyFilter(this));
    // The dialogs' labels and buttons get access keys as they first show.
    qApp->installEventFilter(new AccessKeyAssigner(this));
    help->addAction(QStringLiteral("&About RU Vezidi RAD..."), &m_app, &CAcSrcApp::OnAbout);
}

void CMainFrame::CreateToolBar()
{
    QToolBar* toolBar = addToolBar(tr("Toolbar"));
    toolBar->setObjectName(QStringLiteral("mainToolBar"));
    QAction* reset = toolBar->addAction(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Reset Source"),
                                        &m_app, &CAcSrcApp::OnResetSource);
    reset->setToolTip(QStringLiteral("Reset Source"));
    reset->setStatusTip(tr("Clear and reset the AC source, then read its state again"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // Found by the object name set in CreateMenus, so this must run after CreateMenus or the
    // pointer would be null.
    QMenu* view = menuBar()->findChild<QMenu*>(QStringLiteral("viewMenu"));
    QAction* toggle = toolBar->toggleViewAction();
    toggle->setText(tr("&Toolbar"));
    view->addAction(toggle);
    QAction* statusToggle = view->addAction(tr("&Status Bar"));
    statusToggle->setCheckable(true);
    // Starts checked because the status bar is visible when the window is built.
    statusToggle->setChecked(true);
    connect(statusToggle, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
}

// After the toolbar and status bar toggles: the chart zoom of the view and
// the instrument command viewer of the document.
void CMainFrame::AddViewCommands()
{
    QMenu* view = menuBar()->findChild<QMenu*>(QStringLiteral("viewMenu"));
    view->addSeparator();
    view->addAction(QStringLiteral("Zoom In"), this, [this] { m_app.View().OnZoomIn(); });
    view->addAction(QStringLiteral("Zoom Out"), this, [this] { m_app.View().OnZoomOut(); });
    view->addSeparator();
    view->addAction(QStringLiteral("Instrument &Commands..."), &m_app, &CAcSrcApp::OnInstrumentCommands);
}

QLabel* CMainFrame::AddPane(const char* sizingText)
{
    auto* pane = new QLabel(this);
    pane->setAlignment(Qt::AlignCenter);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The pane is sized to its widest expected text plus 8 pixels, so " OUTPUT OFF " keeps the
    // pane from shrinking when the shorter "Output ON" is shown.
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QString::fromLatin1(sizingText)) + 8);
    statusBar()->addPermanentWidget(pane);
    return pane;
}

void CMainFrame::CreateStatusBar()
{
    m_connectionPane = AddPane(" Simulation ");
    m_modelPane = AddPane("Model Unknown");
    m_outputPane = AddPane(" OUTPUT OFF ");
    // Gives the output pane its first text and its disabled look before any state is known.
    SetOutputPane(false);
    SetStatusText(tr("Ready"));
}

void CMainFrame::SetStatusText(const QString& text)
{
    statusBar()->showMessage(text);
    // repaint paints at once, so the message appears even while a long call holds the event loop.
    statusBar()->repaint();
}

void CMainFrame::SetConnectionPane(const QString& text) { m_connectionPane->setText(text); }
void CMainFrame::SetModelPane(const QString& text) { m_modelPane->setText(text); }

void CMainFrame::SetOutputPane(bool on)
{
    m_outputPane->setText(on ? QStringLiteral("Output ON") : QStringLiteral("Output OFF"));
    // The pane looks greyed while the output is off.
    m_outputPane->setEnabled(on);
}

QString CMainFrame::ConnectionPaneText() const { return m_connectionPane->text(); }
QString CMainFrame::ModelPaneText() const { return m_modelPane->text(); }
QString CMainFrame::OutputPaneText() const { return m_outputPane->text(); }

void CMainFrame::UpdateRecentFiles(const QStringList& files)
{
    m_recentMenu->clear();
    for (int i = 0; i < files.size(); ++i) {
        // Numbered from 1 and showing only the file name: "/data/x.set" in first place gives "&1
        // x.set".
        const QString label = QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(files[i]).fileName());
        // The full path is captured by value, so each action keeps its own file after the list is
        // replaced.
        m_recentMenu->addAction(label, &m_app, [this, path = files[i]] { m_app.OnOpenRecentFile(path); });
    }
    // An empty list leaves a disabled, empty submenu.
    m_recentMenu->setEnabled(!files.isEmpty());
}

void CMainFrame::UpdateCommandStates()
{
    m_simulatedAction->setChecked(m_app.Document().IsSimulated());
    // The editor works on the present source: no switching while it is open.
    const bool transientEditorOpen = m_app.IsTransientEditorOpen();
    m_ioConfigAction->setEnabled(!transientEditorOpen);
    m_simulatedAction->setEnabled(!transientEditorOpen);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A false answer from SaveModified cancels the close and keeps the window and help open.
    if (!m_app.SaveModified()) {
        event->ignore();
        return;
    }
    // The help belongs to the main window: Exit ends the program with it.
    HelpWindow::CloseInstance();
    event->accept();
}
