/*
 * Gives a one-column tree a check box on each item. The box is drawn as the item's icon, and its
 * picture number is kept in a data role of its own. SetCheckState moves an item between the
 * unchecked, checked and partial pictures according to a mode, then PropagateUp updates the
 * partial marks of the ancestors. ToggleItem applies one mode to an item and its direct children.
 * Clicks and double clicks on the box, and the space key, go through UserToggle, which emits
 * CheckChanged; presses elsewhere reach the tree unchanged.
 */
#include "ui/controls/TreeCtrlX.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <array>

namespace {

// The picture number lives beside the item's own data, which stays free for
// the owner (Qt::UserRole).
constexpr int kStateRole = Qt::UserRole + 0x1400;
// This is the pixmap's side. The constructor sets it as the icon size too, so boxes are never
// scaled.
constexpr int kBoxSize = 14;

QPixmap DrawBox(int image)
{
    QPixmap pixmap(kBoxSize, kBoxSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Insetting by 1.5 puts the 1-pixel antialiased outline on pixel centres.
    const QRectF box(1.5, 1.5, kBoxSize - 3, kBoxSize - 3);
    // A checked descendant below an item shows as a grey fill.
    const bool partial = image == CTreeCtrlX::STATE_PARTIAL || image == CTreeCtrlX::STATE_CHECKED_PARTIAL;
    painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    painter.setBrush(partial ? QColor(0xC8, 0xC8, 0xC8) : QColor(Qt::white));
    painter.drawRect(box);
    // Both checked pictures get the tick, and the checked-partial one shows it over the grey fill.
    // The partial-only picture gets a small dark square instead.
    if (image == CTreeCtrlX::STATE_CHECKED || image == CTreeCtrlX::STATE_CHECKED_PARTIAL) {
        QPainterPath tick;
        tick.moveTo(3.5, 7.0);
        tick.lineTo(6.0, 9.8);
        tick.lineTo(10.5, 4.0);
        painter.setPen(QPen(Qt::black, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    } else if (image == CTreeCtrlX::STATE_PARTIAL) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x50, 0x50, 0x50));
        painter.drawRect(QRectF(5, 5, 4, 4));
    }
    return pixmap;
}

const QIcon& StateIcon(int image)
{
    // The icons are built once, on first use. Entry 0 stays a null QIcon, so picture number 0 or
    // any out-of-range number clears the item's icon.
    static const std::array<QIcon, 5> icons = [] {
        std::array<QIcon, 5> made;
        for (int i = 1; i < 5; ++i)
            made[i] = QIcon(DrawBox(i));
        return made;
    }();
    return icons[image >= 0 && image < 5 ? image : 0];
}

}  // namespace

CTreeCtrlX::CTreeCtrlX(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setIconSize(QSize(kBoxSize, kBoxSize));
}

int CTreeCtrlX::GetStateImage(const QTreeWidgetItem* item)
{
    // An item never given a picture reads 0 from its empty data; a null item gives STATE_NONE.
    return item ? item->data(0, kStateRole).toInt() : STATE_NONE;
}

void CTreeCtrlX::SetStateImage(QTreeWidgetItem* item, int image)
{
    if (!item)
        return;
    item->setData(0, kStateRole, image);
    item->setIcon(0, StateIcon(image));
}

bool CTreeCtrlX::IsChecked(const QTreeWidgetItem* item) const
{
    const int image = GetStateImage(item);
    return image == STATE_CHECKED || image == STATE_CHECKED_PARTIAL;
}

// Only direct children are examined. A child counts as marked when its picture number is
// STATE_CHECKED or above. item must not be null.
bool CTreeCtrlX::HasMarkedChild(const QTreeWidgetItem* item)
{
    for (int i = 0; i < item->childCount(); ++i)
        if (GetStateImage(item->child(i)) >= STATE_CHECKED)
            return true;
    return false;
}

// Returns false only for a null item. Example: CHECK on a partial item gives checked-partial, and
// TOGGLE on it gives the same. An unknown mode stores the picture unchanged but still propagates
// and repaints.
bool CTreeCtrlX::SetCheckState(QTreeWidgetItem* item, int mode)
{
    if (!item)
        return false;
    int image = GetStateImage(item);
    switch (mode) {
    case CHECK:
        // Already in the requested state: the early return skips propagation and repaint.
        if (image == STATE_CHECKED || image == STATE_CHECKED_PARTIAL)
            return true;
        if (image == STATE_UNCHECKED)
            image = STATE_CHECKED;
        else if (image == STATE_PARTIAL)
            image = STATE_CHECKED_PARTIAL;
        break;
    case UNCHECK:
        if (image == STATE_UNCHECKED || image == STATE_PARTIAL)
            return true;
        if (image == STATE_CHECKED)
            image = STATE_UNCHECKED;
        else if (image == STATE_CHECKED_PARTIAL)
            image = STATE_PARTIAL;
        break;
    case TOGGLE: {
        static constexpr int toggled[] = {STATE_NONE, STATE_CHECKED, STATE_UNCHECKED, STATE_CHECKED_PARTIAL,
                                          STATE_PARTIAL};
        // Numbers outside this range, such as STATE_NONE, are left as they are.
        if (image >= STATE_UNCHECKED && image <= STATE_CHECKED_PARTIAL)
            image = toggled[image];
        break;
    }
    case REFRESH:
        // REFRESH keeps the checked half of the picture and recomputes the partial half from the
        // direct children.
        if (HasMarkedChild(item)) {
            if (image == STATE_CHECKED)
                image = STATE_CHECKED_PARTIAL;
            else if (image == STATE_UNCHECKED)
                image = STATE_PARTIAL;
        } else {
            if (image == STATE_CHECKED_PARTIAL)
                image = STATE_CHECKED;
            else if (image == STATE_PARTIAL)
                image = STATE_UNCHECKED;
        }
        break;
    default:
        break;
    }
    // The item is stored first, so PropagateUp's HasMarkedChild on the parent sees the new
    // picture.
    SetStateImage(item, image);
    PropagateUp(item, image);
    viewport()->update();
    return true;
}

void CTreeCtrlX::PropagateUp(QTreeWidgetItem* item, int image)
{
    // Only a plainly unchecked result clears marks. A partial result leaves the ancestors
    // untouched.
    if (image == STATE_UNCHECKED) {
        // The ancestors lose their partial marking until one still has a
        // marked child.
        for (QTreeWidgetItem* ancestor = item->parent(); ancestor; ancestor = ancestor->parent()) {
            if (HasMarkedChild(ancestor))
                return;
            const int own = GetStateImage(ancestor);
            if (own == STATE_PARTIAL)
                SetStateImage(ancestor, STATE_UNCHECKED);
            else if (own == STATE_CHECKED_PARTIAL)
                SetStateImage(ancestor, STATE_CHECKED);
        }
    } else if (image >= STATE_CHECKED) {
        // A checked result marks every ancestor up to the root as partial.
        for (QTreeWidgetItem* ancestor = item->parent(); ancestor; ancestor = ancestor->parent()) {
            const int own = GetStateImage(ancestor);
            if (own == STATE_UNCHECKED)
                SetStateImage(ancestor, STATE_PARTIAL);
            else if (own == STATE_CHECKED)
                SetStateImage(ancestor, STATE_CHECKED_PARTIAL);
        }
    }
}

void CTreeCtrlX::ToggleItem(QTreeWidgetItem* item)
{
    if (!item)
        return;
    if (item->childCount() == 0) {
        SetCheckState(item, TOGGLE);
        return;
    }
    // One mode, chosen from the parent's state, goes to the parent and each direct child;
    // grandchildren keep their pictures. Each call propagates up on its own.
    const int mode = IsChecked(item) ? UNCHECK : CHECK;
    SetCheckState(item, mode);
    for (int i = 0; i < item->childCount(); ++i)
        SetCheckState(item->child(i), mode);
}

// Walks in pre-order: the first child, else the next sibling of the nearest item or ancestor that
// has one. Returns nullptr after the last item, whatever is expanded.
QTreeWidgetItem* CTreeCtrlX::NextItem(QTreeWidgetItem* item) const
{
    if (!item)
        return nullptr;
    if (item->childCount() > 0)
        return item->child(0);
    for (QTreeWidgetItem* at = item; at; at = at->parent()) {
        QTreeWidgetItem* parent = at->parent();
        const int index = parent ? parent->indexOfChild(at) : indexOfTopLevelItem(at);
        const int count = parent ? parent->childCount() : topLevelItemCount();
        if (index + 1 < count)
            return parent ? parent->child(index + 1) : topLevelItem(index + 1);
    }
    return nullptr;
}

QRect CTreeCtrlX::StateIconRect(QTreeWidgetItem* item) const
{
    // Items without a box have no hit rectangle, so clicks on them fall through to the tree.
    if (!item || GetStateImage(item) == STATE_NONE)
        return {};
    const QRect itemRect = visualItemRect(item);
    if (!itemRect.isValid())
        return {};
    // The option is filled in as an item delegate would fill it, so the style reports where it
    // places the icon.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = itemRect;
    option.index = indexFromItem(item);
    option.features |= QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
    option.icon = item->icon(0);
    option.text = item->text(0);
    option.decorationSize = iconSize();
    return style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
}

void CTreeCtrlX::UserToggle(QTreeWidgetItem* item)
{
    ToggleItem(item);
    // The signal carries the clicked item's own new state, after its children are updated.
    emit CheckChanged(IsChecked(item));
}

bool CTreeCtrlX::ToggleAt(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    const QPoint at = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(at);
    // A press on the row outside the box goes to the tree for selection and expansion.
    if (!item || !StateIconRect(item).contains(at))
        return false;
    UserToggle(item);
    event->accept();
    return true;
}

void CTreeCtrlX::mousePressEvent(QMouseEvent* event)
{
    if (!ToggleAt(event))
        QTreeWidget::mousePressEvent(event);
}

// The second press of a quick double click on a box is a click too, not an
// expand or collapse of the item.
void CTreeCtrlX::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!ToggleAt(event))
        QTreeWidget::mouseDoubleClickEvent(event);
}

void CTreeCtrlX::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        if (QTreeWidgetItem* item = currentItem())
            UserToggle(item);
        // Space is accepted even with no current item, so it never reaches the tree.
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
