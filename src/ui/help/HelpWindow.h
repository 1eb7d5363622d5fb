#pragma once
// The program's help: the user manual, built to HTML with the program, in a
// window with the chapter index, a search field, Back and Forward and the
// page. The window is its own top-level window: it never keeps the program
// running (the main window closes it), and opened from a modal dialog it
// becomes that dialog's transient window, which the dialog's modality does
// not block, so it can be read and scrolled while the dialog stays open.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QToolButton;
class QListWidget;
class QListWidgetItem;
class QTextBrowser;

struct HelpChapter {
    QString name;  // file name without extension, e.g. "connecting"
    QString title; // the chapter's heading
    QString html;
    QString text; // plain text, for the search
};

// The manual's chapters in the order of its index page (the index first).
// Empty when the manual was not built into the program.
const QList<HelpChapter>& HelpChapters();

// The chapter that explains a dialog, by the dialog's class name; "index"
// for a dialog the manual has no chapter for.
QString HelpChapterForDialog(const QString& className);

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // The one help window of the program, created on first use.
    static HelpWindow& Instance();

    void ShowContents();
    void ShowSearch();
    void ShowChapter(const QString& name);
    // Shows the window above owner's window (a dialog, or nothing for a
    // free window), usable while that window is modal.
    void ShowOver(QWidget* owner);
    // Closes the one help window if there is one.
    static void CloseInstance();
    void GoBack();
    void GoForward();
    // Lists the chapters holding every word of text; an empty text lists
    // the index again.
    void Search(const QString& text);

    QString CurrentChapter() const { return m_current; }
    QStringList ListedTitles() const;
    QLineEdit* SearchField() const { return m_search; }
    QTextBrowser* Browser() const { return m_browser; }
    QToolButton* BackButton() const { return m_back; }
    QToolButton* ForwardButton() const { return m_forward; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnItemActivated(QListWidgetItem* item);
    void OnLink(const QUrl& url);
    void ShowIndexList();
    void OpenFirstHit();
    void Display(const QString& name);
    void UpdateHistoryButtons();

    QLineEdit* m_search;
    QListWidget* m_list;
    QTextBrowser* m_browser;
    QToolButton* m_back;
    QToolButton* m_forward;
    QString m_current;
    QStringList m_history; // the chapters shown, for Back and Forward
    int m_historyPosition = -1;
    QPointer<QWidget> m_owner; // the dialog the window is transient for
};

// F1 in a dialog opens the dialog's chapter; F1 elsewhere the contents.
// Installed once on the application.
class HelpKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
