// The check tree: the picture rules of each mode, how a change travels up to
// the ancestors, toggling a parent with its children, the depth-first walk,
// and the user's mouse and Space key with the notification they send.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "GuiTestApplication.h"
#include "ui/controls/TreeCtrlX.h"

namespace {

class TreeCtrlX : public testing::Test {
protected:
    TreeCtrlX()
    {
        tree.resize(300, 300);
        // root
        //   group
        //     leafA
        //     leafB
        //   single
        // second
        root = Add(nullptr, "root");
        group = Add(root, "group");
        leafA = Add(group, "leafA");
        leafB = Add(group, "leafB");
        single = Add(root, "single");
        second = Add(nullptr, "second");
        tree.expandAll();
    }

    QTreeWidgetItem* Add(QTreeWidgetItem* parent, const char* text)
    {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&tree);
        item->setText(0, text);
        tree.SetStateImage(item, CTreeCtrlX::STATE_UNCHECKED);
        return item;
    }

    std::vector<int> Images() const
    {
        return {CTreeCtrlX::GetStateImage(root),  CTreeCtrlX::GetStateImage(group),
                CTreeCtrlX::GetStateImage(leafA), CTreeCtrlX::GetStateImage(leafB),
                CTreeCtrlX::GetStateImage(single), CTreeCtrlX::GetStateImage(second)};
    }

    // The application exists before the first widget.
    struct Application {
        Application() { GuiTestApplication(); }
    } application;
    CTreeCtrlX tree;
    QTreeWidgetItem* root;
    QTreeWidgetItem* group;
    QTreeWidgetItem* leafA;
    QTreeWidgetItem* leafB;
    QTreeWidgetItem* single;
    QTreeWidgetItem* second;
};

TEST_F(TreeCtrlX, EachModeMapsThePictureOfAnItem)
{
    struct Case {
        int before;
        int mode;
        bool markedChild;
        int after;
    };
    const Case cases[] = {
        {1, 0, false, 2}, {3, 0, true, 4},  {2, 0, false, 2}, {4, 0, true, 4},  {0, 0, false, 0},
        {2, 1, false, 1}, {4, 1, true, 3},  {1, 1, false, 1}, {3, 1, true, 3},  {0, 1, false, 0},
        {1, 2, false, 2}, {2, 2, false, 1}, {3, 2, true, 4},  {4, 2, true, 3},  {0, 2, false, 0},
        {2, 3, true, 4},  {1, 3, true, 3},  {4, 3, false, 2}, {3, 3, false, 1}, {2, 3, false, 2},
        {4, 3, true, 4},  {2, 7, false, 2}, {3, 7, true, 3},  {1, -1, false, 1},
    };
    for (const Case& c : cases) {
        tree.SetStateImage(group, c.before);
        tree.SetStateImage(leafA, c.markedChild ? CTreeCtrlX::STATE_CHECKED : CTreeCtrlX::STATE_UNCHECKED);
        EXPECT_TRUE(tree.SetCheckState(group, c.mode));
        EXPECT_EQ(CTreeCtrlX::GetStateImage(group), c.after)
            << "image " << c.before << " mode " << c.mode << (c.markedChild ? " with a checked child" : "");
        EXPECT_EQ(tree.IsChecked(group), c.after == 2 || c.after == 4);
    }
    EXPECT_FALSE(tree.SetCheckState(nullptr, CTreeCtrlX::CHECK));
}

TEST_F(TreeCtrlX, CheckingMarksEveryAncestorAndUncheckingClearsUntilAMarkedChildRemains)
{
    tree.SetCheckState(leafA, CTreeCtrlX::CHECK);
    EXPECT_EQ(Images(), (std::vector<int>{3, 3, 2, 1, 1, 1}));

    tree.SetCheckState(leafB, CTreeCtrlX::CHECK);
    tree.SetCheckState(leafA, CTreeCtrlX::UNCHECK);
    // leafB still marks the group, so nothing above changes.
    EXPECT_EQ(Images(), (std::vector<int>{3, 3, 1, 2, 1, 1}));

    tree.SetCheckState(leafB, CTreeCtrlX::UNCHECK);
    EXPECT_EQ(Images(), (std::vector<int>{1, 1, 1, 1, 1, 1}));

    // A checked ancestor becomes "checked with a checked descendant" and back.
    tree.SetStateImage(root, CTreeCtrlX::STATE_CHECKED);
    tree.SetCheckState(leafB, CTreeCtrlX::TOGGLE);
    EXPECT_EQ(Images(), (std::vector<int>{4, 3, 1, 2, 1, 1}));
    tree.SetCheckState(leafB, CTreeCtrlX::TOGGLE);
    EXPECT_EQ(Images(), (std::vector<int>{2, 1, 1, 1, 1, 1}));

    // The upward clearing stops at the first ancestor that keeps a marked
    // child: "single" keeps the root marked after the group is cleared.
    tree.SetCheckState(single, CTreeCtrlX::CHECK);
    tree.SetCheckState(leafA, CTreeCtrlX::CHECK);
    tree.SetCheckState(leafA, CTreeCtrlX::UNCHECK);
    EXPECT_EQ(Images(), (std::vector<int>{4, 1, 1, 1, 2, 1}));
}

TEST_F(TreeCtrlX, TogglingAParentTakesItsDirectChildrenAlong)
{
    tree.ToggleItem(group);
    EXPECT_EQ(Images(), (std::vector<int>{3, 4, 2, 2, 1, 1}));
    tree.ToggleItem(group);
    EXPECT_EQ(Images(), (std::vector<int>{1, 1, 1, 1, 1, 1}));

    // Only the direct children follow: the root's grandchildren keep theirs,
    // so the group is plainly checked.
    tree.ToggleItem(root);
    EXPECT_EQ(Images(), (std::vector<int>{4, 2, 1, 1, 2, 1}));
    tree.ToggleItem(root);
    EXPECT_EQ(Images(), (std::vector<int>{1, 1, 1, 1, 1, 1}));

    // A partly marked parent is unchecked, so a toggle checks it.
    tree.SetCheckState(leafA, CTreeCtrlX::CHECK);
    tree.ToggleItem(group);
    EXPECT_EQ(Images(), (std::vector<int>{3, 4, 2, 2, 1, 1}));
}

TEST_F(TreeCtrlX, NextItemWalksDepthFirstAndEndsAfterTheLastItem)
{
    std::vector<QString> order;
    for (QTreeWidgetItem* item = tree.topLevelItem(0); item; item = tree.NextItem(item))
        order.push_back(item->text(0));
    EXPECT_EQ(order, (std::vector<QString>{"root", "group", "leafA", "leafB", "single", "second"}));
    EXPECT_EQ(tree.NextItem(nullptr), nullptr);
}

TEST_F(TreeCtrlX, AClickOnTheBoxOrSpaceTogglesAndNotifiesAClickOnTheTextDoesNot)
{
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    QSignalSpy spy(&tree, &CTreeCtrlX::CheckChanged);

    const QRect box = tree.StateIconRect(leafA);
    ASSERT_FALSE(box.isEmpty());
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, box.center());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toBool(), true);
    EXPECT_EQ(Images(), (std::vector<int>{3, 3, 2, 1, 1, 1}));

    // On the text the press selects the item and leaves its box alone.
    const QRect row = tree.visualItemRect(leafB);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(row.right() - 5, row.center().y()));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(tree.currentItem(), leafB);
    EXPECT_EQ(CTreeCtrlX::GetStateImage(leafB), 1);

    QTest::keyClick(&tree, Qt::Key_Space);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toBool(), true);
    EXPECT_EQ(Images(), (std::vector<int>{3, 3, 2, 2, 1, 1}));

    // Both children checked leave the group's own box "unchecked with checked
    // descendants", so a click on it checks it and both children.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.StateIconRect(group).center());
    EXPECT_EQ(Images(), (std::vector<int>{3, 4, 2, 2, 1, 1}));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.StateIconRect(group).center());
    ASSERT_EQ(spy.count(), 4);
    EXPECT_EQ(spy.at(3).at(0).toBool(), false);
    EXPECT_EQ(Images(), (std::vector<int>{1, 1, 1, 1, 1, 1}));

    // A right click on a box is no toggle.
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, tree.StateIconRect(single).center());
    EXPECT_EQ(spy.count(), 4);
    EXPECT_EQ(CTreeCtrlX::GetStateImage(single), 1);
}

}  // namespace
