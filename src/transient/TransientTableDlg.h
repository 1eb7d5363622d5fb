#pragma once
// The "Transient List Table": the transient editor's list as a grid, with a
// "Close" button and an "Edit" menu whose "Copy" and "Paste" act on the
// grid's selection. The window is resizable: the grid fills it with 10-pixel
// margins and "Close" stays centred 10 pixels above the bottom edge. Closing
// it (button or window frame) goes through the editor, which remembers where
// the window was.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "ui/grid/TransientGridWnd.h"

class QPushButton;
class QMenuBar;

class CTransientTableDlg : public QDialog {
    Q_OBJECT
public:
    CTransientTableDlg(CTransientList& list, TransientTableEditor& editor, const std::vector<std::string>& waveforms,
                       QWidget* parent = nullptr);

    CTransientGridWnd& Grid() { return *m_grid; }
    QPushButton* CloseButton() const { return m_close; }
    QMenuBar* MenuBar() const { return m_menu; }
    // What "Close" and the window frame do (the editor's handler).
    void SetCloseHandler(std::function<void()> handler) { m_onClose = std::move(handler); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Layout();

    CTransientGridWnd* m_grid;
    QPushButton* m_close;
    QMenuBar* m_menu;
    std::function<void()> m_onClose;
};
