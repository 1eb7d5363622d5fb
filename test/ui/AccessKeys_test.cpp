// Access keys of the dialogs' labels and buttons: each control gets its own
// letter, the texts the dialogs set stay readable, and Alt+letter reaches
// the field.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include "GuiTestApplication.h"
#include "instrument/AcPowerSourceSimulator.h"
#include "io/IoConfigDlg.h"
#include "ui/platform/AccessKeys.h"

namespace {

// Returns the lowercased character after the first '&', or a null QChar when there is no '&' or it
// ends the text.
QChar KeyOf(const QString& text)
{
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    return at >= 0 && at + 1 < text.size() ? text[at + 1].toLower() : QChar();
}

TEST(AccessKeys, EveryLabelAndButtonOfTheIoDialogHasItsOwnKey)
{
    GuiTestApplication();
    AccessKeyAssigner assigner;
    // The assigner works as an application-wide event filter, installed before the dialog is
    // shown.
    qApp->installEventFilter(&assigner);
    CACPowerSourceSimulator source;
    CIoConfigDlg dialog(source, {});
    dialog.show();
    QSet<QChar> keys;
    int labelled = 0;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        // Only labels with a buddy field need a key.
        if (!label->buddy())
            continue;
        const QChar key = KeyOf(label->text());
        EXPECT_FALSE(key.isNull()) << label->text().toStdString();
        EXPECT_FALSE(keys.contains(key)) << label->text().toStdString();
        keys.insert(key);
        ++labelled;
    }
    EXPECT_GE(labelled, 9); // IO type ... Resource
    // Buttons are checked against the same key set, so a button sharing a label's key fails too.
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        // Hidden buttons and buttons without text are skipped.
        if (!button->isVisibleTo(&dialog) || button->text().isEmpty())
            continue;
        const QChar key = KeyOf(button->text());
        EXPECT_FALSE(key.isNull()) << button->text().toStdString();
        EXPECT_FALSE(keys.contains(key)) << button->text().toStdString();
        keys.insert(key);
    }
    // The label's key takes the focus to its field.
    dialog.activateWindow();
    // The Alt+letter click below needs the dialog to be the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        // Labels are matched with the '&' removed, since where it sits depends on the assigner.
        if (QString(label->text()).remove(QLatin1Char('&')) != QStringLiteral("IO type:"))
            continue;
        QTest::keyClick(&dialog, KeyOf(label->text()).toLatin1(), Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), label->buddy());
    }
    // A second showing changes nothing.
    const QString before = dialog.findChild<QCheckBox*>()->text();
    // Hiding and showing again must not add a second '&' to a text that already has one.
    dialog.hide();
    dialog.show();
    EXPECT_EQ(dialog.findChild<QCheckBox*>()->text(), before);
    // The filter is removed before the assigner goes out of scope.
    qApp->removeEventFilter(&assigner);
}

TEST(AccessKeys, KeysAlreadyGivenAreKeptAndNotReused)
{
    GuiTestApplication();
    QDialog dialog;
    auto* grid = new QGridLayout(&dialog);
    auto* first = new QLabel(QStringLiteral("Voltage:"));
    auto* second = new QLabel(QStringLiteral("Value:"));
    auto* third = new QLabel(QStringLiteral("&Level:"));
    grid->addWidget(first, 0, 0);
    grid->addWidget(new QLineEdit, 0, 1);
    grid->addWidget(second, 1, 0);
    grid->addWidget(new QLineEdit, 1, 1);
    grid->addWidget(third, 2, 0);
    grid->addWidget(new QLineEdit, 2, 1);
    auto* picture = new QLabel(QStringLiteral("no field beside"));
    grid->addWidget(picture, 3, 0);
    grid->addWidget(new QPushButton(QStringLiteral("Apply")), 4, 0);
    grid->addWidget(new QPushButton(QStringLiteral("A&bort")), 4, 1);
    // Called directly rather than through the event filter.
    AssignAccessKeys(&dialog);
    EXPECT_EQ(first->text(), "&Voltage:");
    EXPECT_EQ(second->text(), "Val&ue:"); // V, A and L are taken
    EXPECT_EQ(third->text(), "&Level:");
    EXPECT_EQ(picture->text(), "no field beside"); // a label without a field keeps its text
    QStringList buttons;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        buttons << button->text();
    // Apply gets A, its first letter, and A&bort keeps its b.
    EXPECT_EQ(buttons, QStringList({"&Apply", "A&bort"}));
}

} // namespace
