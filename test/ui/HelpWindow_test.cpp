// The help window: the Help menu's commands, the index, the search, the
// links between chapters and F1 in a dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QImage>
#include <QPixmap>
#include <QTextBrowser>
#include <QTextDocument>

#include "GuiTestApplication.h"
#include "ScopedWorkingDirectory.h"
#include "app/AcSrcApp.h"
#include "app/MainFrame.h"
#include "instrument/AcPowerSourceSimulator.h"
#include "io/IoConfigDlg.h"
#include "ui/help/HelpWindow.h"

namespace {

const QStringList kChapterTitles{
    "Connecting to a source",
    "The main window",
    "Measurements and logs",
    "Exports",
    "Transients",
    "Waveforms",
    "Power-line tests",
    "DO-160 power-input tests and their report",
    "Automation from other programs",
    "The command-line tool",
};

// With ACSRC_HELP_SCREENSHOTS=DIR the tests save pictures of the help
// window there (doc/screenshots/README.md).
void SaveScreenshot(HelpWindow& help, const char* name)
{
    const QString folder = qEnvironmentVariable("ACSRC_HELP_SCREENSHOTS");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(help.grab().save(folder + "/" + name));
    }
}

QListWidgetItem* ListedItem(HelpWindow& help, const QString& title)
{
    auto* list = help.findChild<QListWidget*>();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == title)
            return list->item(i);
    return nullptr;
}

TEST(HelpWindow, HelpMenuOpensTheContentsAndTheSearch)
{
    GuiTestApplication();
    ScopedWorkingDirectory folder;
    ScopedEnvironment config("XDG_CONFIG_HOME", folder.Path().c_str());
    CAcSrcApp app;
    app.InitInstance({});
    QMenu* menu = app.MainFrame().findChild<QMenu*>(QStringLiteral("helpMenu"));
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text();
    EXPECT_EQ(texts, QStringList({"&Contents...", "&Search for help on...", "&About RU Vezidi RAD..."}));

    menu->actions().at(0)->trigger();
    HelpWindow& help = HelpWindow::Instance();
    EXPECT_TRUE(help.isVisible());
    EXPECT_EQ(help.CurrentChapter(), "index");
    EXPECT_EQ(help.ListedTitles(), QStringList{"Contents"} + kChapterTitles);
    EXPECT_TRUE(help.Browser()->toPlainText().contains("acsrc user manual"));
    SaveScreenshot(help, "help-contents.png");

    help.Search(QStringLiteral("GPIB"));
    menu->actions().at(1)->trigger();
    // The search opens with its field ready for a new word.
    EXPECT_TRUE(help.isVisible());
    EXPECT_EQ(help.SearchField()->selectedText(), help.SearchField()->text());
    help.close();
}

TEST(HelpWindow, SearchListsTheChaptersHoldingEveryWord)
{
    GuiTestApplication();
    HelpWindow help;
    struct Case {
        QString text;
        QStringList listed;
    };
    const Case cases[] = {
        {"Tarvone.View", {"Automation from other programs"}},
        {"  auto-detect   gpib ", {"Connecting to a source"}},   // case and spaces do not matter
        {"RS-232 tarvone", {}},                                  // every word must be in the chapter
        {"xyzzy", {"No chapter contains \"xyzzy\"."}},
        {"", QStringList{"Contents"} + kChapterTitles},          // an emptied field shows the index again
    };
    for (const Case& c : cases) {
        help.SearchField()->setText(c.text);
        if (c.listed.isEmpty()) {
            EXPECT_EQ(help.ListedTitles(), QStringList{QStringLiteral("No chapter contains \"%1\".").arg(c.text)})
                << c.text.toStdString();
        } else {
            EXPECT_EQ(help.ListedTitles(), c.listed) << c.text.toStdString();
        }
    }

    // Opening a result shows the chapter at the first place the word is found.
    help.SearchField()->setText(QStringLiteral("pseudo-terminal"));
    QListWidgetItem* result = ListedItem(help, "Connecting to a source");
    ASSERT_NE(result, nullptr);
    emit help.findChild<QListWidget*>()->itemActivated(result);
    EXPECT_EQ(help.CurrentChapter(), "connecting");
    EXPECT_EQ(help.Browser()->textCursor().selectedText().toLower(), "pseudo-terminal");
    help.show();
    SaveScreenshot(help, "help-search.png");
    help.close();
}

TEST(HelpWindow, IndexLinksAndListOpenTheirChapters)
{
    GuiTestApplication();
    HelpWindow help;
    // Every chapter the index names was built into the program.
    ASSERT_EQ(HelpChapters().size(), kChapterTitles.size() + 1);
    emit help.Browser()->anchorClicked(QUrl(QStringLiteral("command-line.md")));
    EXPECT_EQ(help.CurrentChapter(), "command-line");
    EXPECT_TRUE(help.Browser()->toPlainText().contains("acsrc-cli --help"));
    emit help.Browser()->anchorClicked(QUrl(QStringLiteral("no-such-chapter.md")));
    EXPECT_EQ(help.CurrentChapter(), "command-line");
    emit help.findChild<QListWidget*>()->itemActivated(ListedItem(help, "Waveforms"));
    EXPECT_EQ(help.CurrentChapter(), "waveforms");

    // The chapters' pictures are built in with them.
    help.ShowChapter(QStringLiteral("main-window"));
    const QVariant picture = help.Browser()->loadResource(QTextDocument::ImageResource,
                                                          QUrl(QStringLiteral("images/main-window.png")));
    EXPECT_FALSE(picture.value<QImage>().isNull() && picture.value<QPixmap>().isNull() &&
                 picture.toByteArray().isEmpty());
}

TEST(HelpWindow, F1InADialogOpensItsChapter)
{
    GuiTestApplication();
    HelpKeyFilter filter;
    qApp->installEventFilter(&filter);
    CACPowerSourceSimulator source;
    struct Case {
        QDialog* dialog;
        const char* chapter;
    };
    CIoConfigDlg ioDialog(source, {});
    QDialog plain; // a dialog the manual has no chapter for
    for (const Case& c : {Case{&ioDialog, "connecting"}, Case{&plain, "index"}}) {
        HelpWindow::Instance().ShowChapter(QStringLiteral("exports"));
        c.dialog->show();
        QTest::keyClick(c.dialog, Qt::Key_F1);
        EXPECT_EQ(HelpWindow::Instance().CurrentChapter(), c.chapter);
        EXPECT_TRUE(HelpWindow::Instance().isVisible());
        c.dialog->hide();
    }
    HelpWindow::Instance().close();
    qApp->removeEventFilter(&filter);
}

} // namespace
