/*
 * Builds two stacked arrow buttons and turns their clicks into DeltaPos signals, -1 from the top
 * arrow and +1 from the bottom one.
 */
#include "ui/controls/UpDownButton.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* MakeArrow(Qt::ArrowType arrow, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    // Auto-repeat makes a held arrow emit clicked again and again, so each repeat is one more
    // DeltaPos.
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return button;
}

} // namespace

CUpDownButton::CUpDownButton(QWidget* parent) : QWidget(parent)
{
    m_up = MakeArrow(Qt::UpArrow, this);
    m_down = MakeArrow(Qt::DownArrow, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    connect(m_up, &QToolButton::clicked, this, [this] { emit DeltaPos(-1); });
    connect(m_down, &QToolButton::clicked, this, [this] { emit DeltaPos(+1); });
}

QSize CUpDownButton::sizeHint() const
{
    // One text line wide and two lines tall, one line per arrow: with a font height of 16 the hint
    // is 16 by 32.
    const int width = fontMetrics().height();
    return {width, 2 * fontMetrics().height()};
}
