#include "ui/controls/NumericSpin.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "platform/Format.h"

namespace {

// The buddy's text is read as at most this many characters.
constexpr int kMaxBuddyText = 128;

} // namespace

CNumericSpin::CNumericSpin(QWidget* parent) : CUpDownButton(parent)
{
    connect(this, &CUpDownButton::DeltaPos, this, &CNumericSpin::OnDeltaPos);
}

void CNumericSpin::SetBuddy(QLineEdit* buddy)
{
    if (m_buddy)
        m_buddy->removeEventFilter(this);
    m_buddy = buddy;
    if (m_buddy)
        m_buddy->installEventFilter(this);
}

void CNumericSpin::SetRange(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

void CNumericSpin::SetStep(double step)
{
    m_step = step;
}

void CNumericSpin::SetDigits(int digits)
{
    if (digits > 0)
        m_digits = digits;
}

void CNumericSpin::OnDeltaPos(int delta)
{
    if (!m_buddy)
        return;
    const std::string text = m_buddy->text().left(kMaxBuddyText).toLatin1().toStdString();
    double value = TextToDouble(text) - delta * m_step;
    if (value < m_minimum)
        value = m_minimum;
    else if (value > m_maximum)
        value = m_maximum;
    m_buddy->setText(QString::fromLatin1(Format("%#.*g", m_digits, value)));
    emit Stepped();
}

bool CNumericSpin::eventFilter(QObject* watched, QEvent* event)
{
    // The event type is checked first: a buddy that is being destroyed still
    // sends events here, and comparing it with m_buddy casts it to a line
    // edit that no longer is one.
    if (event->type() == QEvent::KeyPress && watched == m_buddy && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            OnDeltaPos(key == Qt::Key_Up ? -1 : +1);
            return true;
        }
    }
    return CUpDownButton::eventFilter(watched, event);
}
