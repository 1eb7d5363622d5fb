#pragma once
// "Instrument Command Viewer": a modeless window that lists every command
// the program sends to the instrument ("-> " in front) and every reply it
// reads ("<- "), so the user can watch the traffic and copy it. One viewer
// exists at a time; while it is open it is the command log's sink.
//
// The list keeps at most 5000 lines: the line that would be the 5001st first
// removes the 100 oldest. The window remembers its place in the document
// when the user closes it and comes back there, kept on the desktop.

#include <QDialog>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/CommandLog.h"

class QAction;
class QListWidget;
class QMenuBar;
class QPushButton;

class CCommandViewerDlg : public QDialog, public CommandLogSink {
    Q_OBJECT
public:
    // Left, top, right and bottom in screen pixels; all 0 when never placed.
    using Placement = std::array<int32_t, 4>;
    using PlacementStore = std::function<void(const Placement&)>;

    static constexpr int kMaxLines = 5000;
    static constexpr int kTrimLines = 100;

    // Opens centred on the owner, or at the remembered placement when it has
    // a nonzero right and bottom; store receives the placement on closing.
    CCommandViewerDlg(const Placement& remembered, PlacementStore store, QWidget* owner);
    ~CCommandViewerDlg() override;

    void AddLine(const std::string& text, bool isCommand);
    void LogCommandText(const std::string& text, bool sent) override { AddLine(text, sent); }

    // Menu and button commands.
    void OnShowCommands();
    void OnShowResponse();
    void OnCopy();
    void OnClear();
    void OnClose();

    QListWidget* List() const { return m_list; }
    QPushButton* CloseButton() const { return m_close; }
    QAction* ShowCommandsAction() const { return m_showCommandsAction; }
    QAction* ShowResponseAction() const { return m_showResponseAction; }
    bool ShowsCommands() const { return m_showCommands; }
    bool ShowsResponses() const { return m_showResponses; }
    // Closed and about to be deleted.
    bool IsClosing() const { return m_closing; }

    // The top-left corner of a remembered placement kept on the desktop: a
    // corner above or at or below the desktop's bottom goes to its top, one
    // left of it or at or beyond its right edge to its left.
    static QPoint KeepOnDesktop(QPoint topLeft, const QRect& desktop);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void CreateMenus();
    void Arrange();
    Placement CurrentPlacement() const;

    PlacementStore m_store;
    QMenuBar* m_menuBar = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_close = nullptr;
    QAction* m_showCommandsAction = nullptr;
    QAction* m_showResponseAction = nullptr;
    bool m_showCommands = true;
    bool m_showResponses = true;
    bool m_closing = false;
};

// Creates the one viewer when the command log is asked to show it and
// destroys it when asked to hide it; installed by the application for the
// instrument's ShowCommandLog.
class CCommandViewerController {
public:
    using PlacementSource = std::function<CCommandViewerDlg::Placement()>;

    CCommandViewerController(QWidget* owner, PlacementSource remembered, CCommandViewerDlg::PlacementStore store);
    ~CCommandViewerController();
    CCommandViewerController(const CCommandViewerController&) = delete;
    CCommandViewerController& operator=(const CCommandViewerController&) = delete;

    void Show(bool show);
    CCommandViewerDlg* Viewer() const { return m_viewer; }

private:
    QWidget* m_owner;
    PlacementSource m_remembered;
    CCommandViewerDlg::PlacementStore m_store;
    QPointer<CCommandViewerDlg> m_viewer;
};
