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
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "GuiTestApplication.h"
#include "TestBuildPaths.h"
#include "ScopedWorkingDirectory.h"
#include "app/AcSrcApp.h"
#include "app/MainFrame.h"
#include "instrument/AcPowerSourceSimulator.h"
#include "io/IoConfigDlg.h"
#include "ui/help/HelpWindow.h"
#include "app/ProgramIdentity.h"

// Qt's own answer whether a window takes input while a modal window is open
// (exported by Qt Widgets for test tools): false when it is blocked.
Q_WIDGETS_EXPORT bool qt_tryModalHelper(QWidget* widget, QWidget** rettop);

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
    EXPECT_EQ(menu->actions().at(0)->shortcut(), QKeySequence(Qt::Key_F1));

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

// The pictures of several windows as a desktop shows them, each at its place.
QImage Desktop(const QList<QWidget*>& windows)
{
    QRect area;
    for (QWidget* window : windows)
        area |= window->frameGeometry();
    QImage image(area.size() + QSize(40, 40), QImage::Format_RGB32);
    image.fill(QColor(0x3b, 0x4b, 0x5b));
    QPainter painter(&image);
    for (QWidget* window : windows)
        painter.drawPixmap(window->geometry().topLeft() - area.topLeft() + QPoint(20, 20), window->grab());
    return image;
}

// F1 in the modal I/O Configuration dialog opens the help where it can be
// used at once: Qt does not block it while the dialog is open (the main
// window stays blocked), it scrolls, and its list opens chapters; closing
// the dialog leaves the help open. Exit then ends the program with it.
TEST(HelpWindow, UsableFromAModalDialog)
{
    GuiTestApplication();
    ScopedWorkingDirectory folder;
    ScopedEnvironment config("XDG_CONFIG_HOME", folder.Path().c_str());
    CAcSrcApp app;
    app.InitInstance({});
    app.MainFrame().move(0, 0);
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->move(120, 160);
        QTest::keyClick(dialog, Qt::Key_F1);
        HelpWindow& help = HelpWindow::Instance();
        EXPECT_TRUE(help.isVisible());
        EXPECT_EQ(help.CurrentChapter(), "connecting");
        EXPECT_TRUE(qt_tryModalHelper(&help, nullptr)) << "the dialog blocks the help window";
        EXPECT_FALSE(qt_tryModalHelper(&app.MainFrame(), nullptr));
        help.move(700, 60);
        QScrollBar* bar = help.Browser()->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        QTest::keyClick(help.Browser(), Qt::Key_PageDown);
        QTest::keyClick(help.Browser(), Qt::Key_PageDown);
        EXPECT_GT(bar->value(), 0);
        const QString folder = qEnvironmentVariable("ACSRC_HELP_SCREENSHOTS");
        if (!folder.isEmpty()) {
            EXPECT_TRUE(Desktop({&app.MainFrame(), dialog, &help}).save(folder + "/help-over-io-configuration.png"));
        }
        emit help.findChild<QListWidget*>()->itemActivated(ListedItem(help, "The command-line tool"));
        EXPECT_EQ(help.CurrentChapter(), "command-line");
        ran = true;
        dialog->reject();
    });
    app.OnIoConfiguration();
    EXPECT_TRUE(ran);
    HelpWindow& help = HelpWindow::Instance();
    EXPECT_TRUE(help.isVisible());
    EXPECT_EQ(help.windowHandle()->transientParent(), nullptr);

    // File > Exit ends the program's event loop although the help was open.
    QAction* exit = nullptr;
    for (QAction* action : app.MainFrame().findChildren<QAction*>())
        if (action->text() == QStringLiteral("E&xit"))
            exit = action;
    ASSERT_NE(exit, nullptr);
    bool stillRunning = false;
    QTimer::singleShot(0, exit, &QAction::trigger);
    QTimer guard; // gone with the test, so it never stops another test's loop
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&stillRunning] {
        stillRunning = true;
        QApplication::quit();
    });
    guard.start(5000);
    QApplication::exec();
    EXPECT_FALSE(stillRunning) << "the help window keeps the program running";
    EXPECT_FALSE(app.MainFrame().isVisible());
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<HelpWindow*>(widget) && widget->isVisible());
}

// Escape closes the window; Enter in the search opens the first chapter
// found; Back and Forward go through the chapters shown.
TEST(HelpWindow, KeysAndHistory)
{
    GuiTestApplication();
    auto* help = new HelpWindow;
    help->setAttribute(Qt::WA_DeleteOnClose);
    help->show();
    EXPECT_FALSE(help->BackButton()->isEnabled());
    help->ShowChapter(QStringLiteral("exports"));
    help->ShowChapter(QStringLiteral("waveforms"));
    help->BackButton()->click();
    EXPECT_EQ(help->CurrentChapter(), "exports");
    help->BackButton()->click();
    EXPECT_EQ(help->CurrentChapter(), "index");
    EXPECT_FALSE(help->BackButton()->isEnabled());
    help->ForwardButton()->click();
    EXPECT_EQ(help->CurrentChapter(), "exports");
    // A chapter opened from the middle drops the ones ahead.
    help->ShowChapter(QStringLiteral("do160"));
    EXPECT_FALSE(help->ForwardButton()->isEnabled());
    help->BackButton()->click();
    EXPECT_EQ(help->CurrentChapter(), "exports");

    help->SearchField()->setText(QStringLiteral("Tarvone.View"));
    QTest::keyClick(help->SearchField(), Qt::Key_Return);
    EXPECT_EQ(help->CurrentChapter(), "automation");
    help->SearchField()->setText(QStringLiteral("xyzzy"));
    QTest::keyClick(help->SearchField(), Qt::Key_Return);
    EXPECT_EQ(help->CurrentChapter(), "automation");

    QPointer<HelpWindow> watched = help;
    QTest::keyClick(help->SearchField(), Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull() || !watched->isVisible());
}

// The About box names the version, the licence and the copyright.
TEST(HelpWindow, AboutBoxShowsVersionLicenceAndCopyright)
{
    GuiTestApplication();
    ApplyProgramIdentity();
    const std::unique_ptr<QMessageBox> about = CreateAboutBox(nullptr);
    EXPECT_EQ(about->windowTitle(), "About RU Vezidi RAD");
    const QString text = about->text() + about->informativeText();
    for (const QString& part : {QStringLiteral("Version " ACSRC_PROJECT_VERSION),
                                QStringLiteral("GPL-3.0-or-later"), QStringLiteral("Copyright (C) 2026")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString();
    about->show();
    const QString folder = qEnvironmentVariable("ACSRC_HELP_SCREENSHOTS");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(about->grab().save(folder + "/about-box.png"));
    }
    about->hide();
}

} // namespace
