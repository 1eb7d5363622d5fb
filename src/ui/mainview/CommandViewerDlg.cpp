/*
 * Holds the command viewer window and the controller that owns it. The controller registers a
 * callback with CommandLog. Show(true) builds a dialog from the remembered placement, and
 * Show(false) deletes it. The dialog attaches itself as the log's sink once its controls exist,
 * and receives each line through LogCommandText into AddLine. Closing stores the placement,
 * detaches, sets m_closing and schedules deletion. The controller's QPointer goes null once that
 * deletion runs, and a later Show(true) then creates a fresh dialog. Layout is manual: Arrange
 * runs at construction and on each resize.
 */
#include "ui/mainview/CommandViewerDlg.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>

#include "platform/Prompt.h"

namespace {

constexpr int kMargin = 10;
constexpr const char* kCopyFailed = "Error copying the selected data to the clipboard.";

// Virtual geometry spans every screen of the virtual desktop, so a window remembered on a second
// monitor can stay there; 800x600 is used only when there is no primary screen.
QRect Desktop()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry() : QRect(0, 0, 800, 600);
}

} // namespace

CCommandViewerDlg::CCommandViewerDlg(const Placement& remembered, PlacementStore store, QWidget* owner)
    : QDialog(owner), m_store(std::move(store))
{
    setObjectName(QStringLiteral("dialog148"));
    setWindowTitle(QStringLiteral("Instrument Command Viewer"));
    setModal(false);
    setSizeGripEnabled(true);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("IDC_1270"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setUniformItemSizes(true);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("IDC_2"));
    // With autoDefault off and no default button, pressing Enter in the list does not trigger
    // Close.
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &CCommandViewerDlg::OnClose);
    CreateMenus();

    // The default size and centring over the owner's window come first; a remembered placement
    // then overrides both.
    resize(520, 360);
    if (owner) {
        const QRect area = owner->window()->geometry();
        move(area.center() - rect().center());
    }
    const auto [left, top, right, bottom] = remembered;
    // A right or bottom of 0 marks a placement never stored. Remembered {100, 50, 620, 410} gives
    // a 520x360 window whose corner (100, 50) is then checked against the desktop.
    if (right != 0 && bottom != 0) {
        // Only the corner is moved back onto the desktop; the width and height are taken unchanged
        // from the placement.
        const QPoint corner = KeepOnDesktop(QPoint(left, top), Desktop());
        setGeometry(corner.x(), corner.y(), right - left, bottom - top);
    }
    Arrange();
    // Attaching last means the log never writes into a half-built window.
    CommandLog::Attach(this);
}

// Show(false) and the controller's destructor delete the viewer without a close event, so it must
// detach here as well.
CCommandViewerDlg::~CCommandViewerDlg() { CommandLog::Detach(this); }

void CCommandViewerDlg::CreateMenus()
{
    m_menuBar = new QMenuBar(this);
    QMenu* file = m_menuBar->addMenu(QStringLiteral("File"));
    QAction* close = file->addAction(QStringLiteral("Close"), this, &CCommandViewerDlg::OnClose);
    close->setStatusTip(QStringLiteral("Close the command log window"));

    QMenu* edit = m_menuBar->addMenu(QStringLiteral("Edit"));
    QAction* copy = edit->addAction(QStringLiteral("Copy"), this, &CCommandViewerDlg::OnCopy);
    copy->setShortcut(QKeySequence::Copy);
    edit->addAction(QStringLiteral("Clear"), this, &CCommandViewerDlg::OnClear);

    QMenu* view = m_menuBar->addMenu(QStringLiteral("View"));
    m_showCommandsAction = view->addAction(QStringLiteral("Show Commands"), this, &CCommandViewerDlg::OnShowCommands);
    m_showCommandsAction->setCheckable(true);
    m_showCommandsAction->setChecked(true);
    m_showCommandsAction->setStatusTip(QStringLiteral("Shows the command sent to the instrument"));
    m_showResponseAction = view->addAction(QStringLiteral("Show Response"), this, &CCommandViewerDlg::OnShowResponse);
    m_showResponseAction->setCheckable(true);
    m_showResponseAction->setChecked(true);
    m_showResponseAction->setStatusTip(QStringLiteral("Displays the response from the Instrument"));
}

// The right and bottom edges are exclusive. With desktop (0, 0, 1920, 1080), corner (2000, -30)
// first gets y = 0, then x = 0 because 2000 >= 1920, giving (0, 0).
QPoint CCommandViewerDlg::KeepOnDesktop(QPoint topLeft, const QRect& desktop)
{
    const int desktopRight = desktop.x() + desktop.width();
    const int desktopBottom = desktop.y() + desktop.height();
    if (topLeft.y() < desktop.y())
        topLeft.setY(desktop.y());
    if (topLeft.x() < desktop.x())
        topLeft.setX(desktop.x());
    if (topLeft.x() >= desktopRight)
        topLeft.setX(desktop.x());
    if (topLeft.y() >= desktopBottom)
        topLeft.setY(desktop.y());
    return topLeft;
}

// ---- the list ----

void CCommandViewerDlg::AddLine(const std::string& text, bool isCommand)
{
    // Trimming runs before the filter below, so even a line that is then hidden can cut the list
    // from 5000 to 4900.
    if (m_list->count() > kMaxLines - 1) {
        for (int i = 0; i < kTrimLines; ++i)
            delete m_list->takeItem(0);
    }
    // Hidden kinds are dropped, not stored, so turning a kind back on later shows only new lines.
    if (isCommand ? !m_showCommands : !m_showResponses)
        return;
    // fromLatin1 maps each byte of the instrument text to one character, whatever the locale.
    auto* item = new QListWidgetItem(QString::fromLatin1((isCommand ? "-> " : "<- ") + text), m_list);
    m_list->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

void CCommandViewerDlg::OnShowCommands()
{
    m_showCommands = !m_showCommands;
    // The action is checkable and flips its own check mark when triggered; setting it from the
    // flag keeps the two in step.
    m_showCommandsAction->setChecked(m_showCommands);
}

void CCommandViewerDlg::OnShowResponse()
{
    m_showResponses = !m_showResponses;
    m_showResponseAction->setChecked(m_showResponses);
}

// Only the list is emptied; both show flags stay as they are.
void CCommandViewerDlg::OnClear() { m_list->clear(); }

void CCommandViewerDlg::OnCopy()
{
    QString text;
    // Rows are walked top to bottom, so the copy keeps list order whatever order the lines were
    // selected in. Each line ends in CR LF; with nothing selected, an empty string is put on the
    // clipboard.
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem* item = m_list->item(row);
        if (item->isSelected())
            text += item->text() + QStringLiteral("\r\n");
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(text);
    // The clipboard may belong to another program that refuses it.
    if (clipboard->text() != text)
        ShowPrompt(kCopyFailed, PromptIcon::Warning);
}

// ---- closing ----

CCommandViewerDlg::Placement CCommandViewerDlg::CurrentPlacement() const
{
    const QRect area = geometry();
    // Right and bottom are stored as x + width and y + height, which the constructor turns back
    // into width and height.
    return {area.x(), area.y(), area.x() + area.width(), area.y() + area.height()};
}

void CCommandViewerDlg::OnClose() { close(); }

// Escape goes through close() instead of hiding the dialog, so the placement is stored and the
// viewer is deleted like any other close.
void CCommandViewerDlg::reject() { close(); }

void CCommandViewerDlg::closeEvent(QCloseEvent* event)
{
    // The store callback may be empty, in which case the placement is not kept.
    if (m_store)
        m_store(CurrentPlacement());
    CommandLog::Detach(this);
    // deleteLater leaves a window between now and the actual deletion; the flag lets Show(true)
    // see, during that window, that this viewer must not be reused.
    m_closing = true;
    event->accept();
    deleteLater();
}

// ---- layout ----

void CCommandViewerDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Arrange();
}

// The Close button keeps its size, centred, 10 pixels above the bottom; the
// list fills the rest with 10-pixel margins.
void CCommandViewerDlg::Arrange()
{
    // Example: at 520x360, with a 22-pixel menu and a 75x23 button, the button top is 360-10-23 =
    // 327, the list top is 32 and the list height is 327-10-32 = 285. A window too short for this
    // gets a list of height 0.
    const int menuHeight = m_menuBar->sizeHint().height();
    m_menuBar->setGeometry(0, 0, width(), menuHeight);
    const QSize button = m_close->sizeHint();
    const int buttonTop = height() - kMargin - button.height();
    m_close->setGeometry((width() - button.width()) / 2, buttonTop, button.width(), button.height());
    const int listTop = menuHeight + kMargin;
    m_list->setGeometry(kMargin, listTop, width() - 2 * kMargin, std::max(buttonTop - kMargin - listTop, 0));
}

// ---- the controller ----

CCommandViewerController::CCommandViewerController(QWidget* owner, PlacementSource remembered,
                                                   CCommandViewerDlg::PlacementStore store)
    : m_owner(owner), m_remembered(std::move(remembered)), m_store(std::move(store))
{
    // The callback captures this, so the destructor clears it before the controller goes away.
    CommandLog::SetWindowController([this](bool show) { Show(show); });
}

CCommandViewerController::~CCommandViewerController()
{
    CommandLog::SetWindowController(nullptr);
    // If the viewer has already deleted itself, data() is null and the delete does nothing.
    delete m_viewer.data();
}

void CCommandViewerController::Show(bool show)
{
    if (!show) {
        delete m_viewer.data();
        return;
    }
    // A viewer that is closing has already detached from the log, so a new one is built instead of
    // showing it again.
    if (m_viewer && m_viewer->IsClosing())
        m_viewer = nullptr; // it deletes itself
    if (!m_viewer)
        m_viewer = new CCommandViewerDlg(m_remembered(), m_store, m_owner);
    // show, raise and activateWindow also run for an existing viewer, bringing it to the front.
    m_viewer->show();
    m_viewer->raise();
    m_viewer->activateWindow();
}
