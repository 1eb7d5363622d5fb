/*
 * Builds the table dialog: a menu bar, a grid editing the list, and a Close button, placed by hand
 * in Layout rather than by a layout manager. Every resize therefore reruns Layout. The Close
 * button, Escape and the window frame all end in reject, which calls the handler set through
 * SetCloseHandler, or rejects the dialog normally when none is set.
 */
#include "transient/TransientTableDlg.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPushButton>

namespace {
constexpr int kMargin = 10;
}

CTransientTableDlg::CTransientTableDlg(CTransientList& list, TransientTableEditor& editor,
                                       const std::vector<std::string>& waveforms, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Transient List Table"));
    setSizeGripEnabled(true);
    m_menu = new QMenuBar(this);
    QMenu* edit = m_menu->addMenu(QStringLiteral("Edit"));
    m_grid = new CTransientGridWnd(list, editor, waveforms, this);
    edit->addAction(QStringLiteral("Copy"), QKeySequence::Copy, m_grid, &CTransientGridWnd::Copy);
    edit->addAction(QStringLiteral("Paste"), QKeySequence::Paste, m_grid, &CTransientGridWnd::Paste);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    // Without this, Enter pressed in the grid would trigger Close as the dialog's default button.
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
    resize(760, 300);
    // Places the children for the initial size at once instead of waiting for a resize event.
    Layout();
}

void CTransientTableDlg::Layout()
{
    const int menuHeight = m_menu->sizeHint().height();
    m_menu->setGeometry(0, 0, width(), menuHeight);
    // The button is at least 80 pixels wide. The grid gets the height between the menu plus a
    // margin and a margin above the button, which is clamped to 0 when the window is too small.
    const QSize button = m_close->sizeHint().expandedTo(QSize(80, 0));
    const int buttonTop = height() - kMargin - button.height();
    m_close->setGeometry((width() - button.width()) / 2, buttonTop, button.width(), button.height());
    m_grid->setGeometry(kMargin, menuHeight + kMargin, std::max(0, width() - 2 * kMargin),
                        std::max(0, buttonTop - kMargin - menuHeight - kMargin));
}

void CTransientTableDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Layout();
}

void CTransientTableDlg::reject()
{
    if (m_onClose)
        m_onClose();
    else
        QDialog::reject();
}

void CTransientTableDlg::closeEvent(QCloseEvent* event)
{
    // Ignoring the event stops Qt from closing the window itself; reject and the editor's handler
    // decide what happens.
    event->ignore();
    reject();
}
