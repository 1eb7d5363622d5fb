#pragma once
// An up-down button that steps the number in its buddy edit box in real
// units. The control holds no value of its own: the buddy's text is the
// value. Each arrow click (or the Up / Down key in the buddy) reads the text
// as a number (text that is not a number counts as 0), adds or subtracts one
// step, clamps the result to the range and writes it back with "%#.*g" and
// the digit count, so 2.5 with 4 digits reads "2.500".
//
// The owner learns of every step through Stepped(), after the buddy's text
// has changed; the buddy's own textEdited() is not emitted, so a step is not
// mistaken for typing.

#include "ui/controls/UpDownButton.h"

#include <QPointer>

#include <QLineEdit>

class CNumericSpin : public CUpDownButton {
    Q_OBJECT
public:
    explicit CNumericSpin(QWidget* parent = nullptr);

    // The edit box whose number the arrows step (none until set). The Up and
    // Down keys in the buddy step it as the arrows do.
    void SetBuddy(QLineEdit* buddy);
    QLineEdit* Buddy() const { return m_buddy; }

    void SetRange(double minimum, double maximum);
    void SetStep(double step);
    // Ignored for 0 or a negative count.
    void SetDigits(int digits);

    double Minimum() const { return m_minimum; }
    double Maximum() const { return m_maximum; }
    double Step() const { return m_step; }
    int Digits() const { return m_digits; }

    // The position-change notification: delta -1 is the up arrow (one step
    // up), +1 the down arrow. Does nothing without a buddy.
    void OnDeltaPos(int delta);

signals:
    void Stepped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QLineEdit> m_buddy;
    double m_minimum = -1e37;
    double m_maximum = 1e37;
    double m_step = 0.01;
    int m_digits = 4;
};
