#pragma once
// The program's help: the user manual, built to HTML with the program, in a
// window with the chapter index, a search field and the page.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLineEdit;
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
    // Lists the chapters holding every word of text; an empty text lists
    // the index again.
    void Search(const QString& text);

    QString CurrentChapter() const { return m_current; }
    QStringList ListedTitles() const;
    QLineEdit* SearchField() const { return m_search; }
    QTextBrowser* Browser() const { return m_browser; }

private:
    void OnItemActivated(QListWidgetItem* item);
    void OnLink(const QUrl& url);
    void ShowIndexList();

    QLineEdit* m_search;
    QListWidget* m_list;
    QTextBrowser* m_browser;
    QString m_current;
};

// F1 in a dialog opens the dialog's chapter; F1 elsewhere the contents.
// Installed once on the application.
class HelpKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
