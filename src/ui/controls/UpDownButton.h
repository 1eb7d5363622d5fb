#pragma once
// A stand-alone up-down button pair placed next to a numeric field. It holds
// no value: each click reports a position change, -1 for the up arrow and +1
// for the down arrow, and the owner steps its own number by it (so "up"
// raises the number, as with the classic up-down control). Holding an arrow
// repeats. The buttons never take the keyboard focus, so clicking them does
// not pull the focus out of the field being edited.

#include <QWidget>

class QToolButton;

class CUpDownButton : public QWidget {
    Q_OBJECT
public:
    explicit CUpDownButton(QWidget* parent = nullptr);

    QToolButton* UpArrow() const { return m_up; }
    QToolButton* DownArrow() const { return m_down; }
    QSize sizeHint() const override;

signals:
    void DeltaPos(int delta);

private:
    QToolButton* m_up;
    QToolButton* m_down;
};
