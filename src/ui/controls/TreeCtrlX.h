#pragma once
// A tree whose items carry three-state check boxes. Each item holds a state
// image number:
//   0 no box, 1 unchecked, 2 checked,
//   3 unchecked with some descendant checked, 4 checked with some descendant
//   checked.
// An item counts as checked with image 2 or 4. A click on an item's box or
// the Space key toggles it (an item with children takes its direct children
// along) and emits CheckChanged once the pictures are updated; setting a
// state from code never emits.

#include <QTreeWidget>

class CTreeCtrlX : public QTreeWidget {
    Q_OBJECT
public:
    enum StateImage { STATE_NONE = 0, STATE_UNCHECKED, STATE_CHECKED, STATE_PARTIAL, STATE_CHECKED_PARTIAL };
    enum CheckMode { CHECK = 0, UNCHECK = 1, TOGGLE = 2, REFRESH = 3 };

    explicit CTreeCtrlX(QWidget* parent = nullptr);

    // Mode 0 checks, 1 unchecks, 2 toggles, 3 derives the partial marking
    // from the direct children; any other mode keeps the picture. The change
    // is carried up to the ancestors. False only for a null item.
    bool SetCheckState(QTreeWidgetItem* item, int mode);
    // What a click on the item's box does.
    void ToggleItem(QTreeWidgetItem* item);
    bool IsChecked(const QTreeWidgetItem* item) const;
    // Depth-first successor: first child, else next sibling, else the next
    // sibling of the nearest ancestor that has one; null after the last item.
    QTreeWidgetItem* NextItem(QTreeWidgetItem* item) const;

    static int GetStateImage(const QTreeWidgetItem* item);
    // Stores the picture without any propagation.
    void SetStateImage(QTreeWidgetItem* item, int image);
    // Where the item's box is drawn, in viewport coordinates (empty when the
    // item is not shown).
    QRect StateIconRect(QTreeWidgetItem* item) const;

signals:
    // The user toggled a box; nowChecked tells whether that item is checked.
    void CheckChanged(bool nowChecked);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    static bool HasMarkedChild(const QTreeWidgetItem* item);
    void PropagateUp(QTreeWidgetItem* item, int image);
    void UserToggle(QTreeWidgetItem* item);
    bool ToggleAt(QMouseEvent* event);
};
