#pragma once
// The main window: menus, the toolbar with "Reset Source", the status bar
// with its message pane and the three panes the main view fills, and the
// main view as its central widget. Menu commands go to the document
// controller, as the original routed them through the document.

#include <QMainWindow>

class QLabel;
class QMenu;
class CAcSrcApp;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(CAcSrcApp& app, QWidget* parent = nullptr);

    // The message pane; repaints at once (the caller may be busy with I/O).
    void SetStatusText(const QString& text);
    // The panes 102 (" Simulation "), 103 ("Model Unknown") and 101 (" OUTPUT OFF ").
    void SetConnectionPane(const QString& text);
    void SetModelPane(const QString& text);
    void SetOutputPane(bool on);
    QString ConnectionPaneText() const;
    QString ModelPaneText() const;
    QString OutputPaneText() const;

    void UpdateRecentFiles(const QStringList& files);
    void UpdateCommandStates();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMenus();
    void CreateToolBar();
    void AddViewCommands();
    void CreateStatusBar();
    QLabel* AddPane(const char* sizingText);

    CAcSrcApp& m_app;
    QMenu* m_recentMenu = nullptr;
    QAction* m_simulatedAction = nullptr;
    QAction* m_ioConfigAction = nullptr;
    QLabel* m_connectionPane = nullptr;
    QLabel* m_modelPane = nullptr;
    QLabel* m_outputPane = nullptr;
};
