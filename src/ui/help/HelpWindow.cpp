/*
 * Loads the manual's HTML chapters once from the resources, then runs one help window that lists,
 * searches and shows them. The chapters follow the order of the links on the index page. Each
 * chapter keeps a plain-text copy that the search runs on. The window keeps a Back/Forward history
 * of chapter names, and it can be made transient for a modal dialog so that it stays usable. An
 * application-wide F1 filter picks the chapter from the active dialog's class name, or the
 * contents page when no dialog is active.
 */
#include "ui/help/HelpWindow.h"

#include <algorithm>

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QWindow>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// The manual lives in the program's resources under :/help, one HTML page
// per chapter, converted from Markdown when the program is built.
QString ReadPage(const QString& name)
{
    // A missing page gives an empty string, which the loader treats as no page.
    QFile file(QStringLiteral(":/help/%1.html").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

HelpChapter MakeChapter(const QString& name, const QString& html)
{
    // The search text is the whole page as plain text. The title comes from the first h1, matched
    // lazily across line breaks. Its inner markup is stripped by a second document, and the file
    // name is used when there is no h1.
    QTextDocument document;
    document.setHtml(html);
    const QString text = document.toPlainText();
    static const QRegularExpression heading(QStringLiteral("<h1>(.*?)</h1>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = heading.match(html);
    QTextDocument title;
    title.setHtml(match.hasMatch() ? match.captured(1) : name);
    return {name, title.toPlainText().trimmed(), html, text};
}

QList<HelpChapter> LoadChapters()
{
    QList<HelpChapter> chapters;
    // Without an index page the list stays empty, and Display then shows the not-built message for
    // every chapter.
    const QString index = ReadPage(QStringLiteral("index"));
    if (index.isEmpty())
        return chapters;
    chapters.append(MakeChapter(QStringLiteral("index"), index));
    // A chapter is any link to "name.md" on the index, with the name in lower-case letters, digits
    // and hyphens. Its page is read as name.html. Links whose page is missing, and repeated links,
    // are skipped, so the order is the order in which links first appear.
    static const QRegularExpression link(QStringLiteral("href=\"([a-z0-9-]+)\\.md\""));
    for (auto it = link.globalMatch(index); it.hasNext();) {
        const QString name = it.next().captured(1);
        const QString html = ReadPage(name);
        if (!html.isEmpty() && std::none_of(chapters.begin(), chapters.end(),
                                            [&](const HelpChapter& c) { return c.name == name; }))
            chapters.append(MakeChapter(name, html));
    }
    return chapters;
}

// A linear search over the static list; the pointer stays valid because the list is never rebuilt.
const HelpChapter* FindChapter(const QString& name)
{
    for (const HelpChapter& chapter : HelpChapters())
        if (chapter.name == name)
            return &chapter;
    return nullptr;
}

} // namespace

const QList<HelpChapter>& HelpChapters()
{
    // Loaded on the first call only; later calls return the same list.
    static const QList<HelpChapter> chapters = LoadChapters();
    return chapters;
}

QString HelpChapterForDialog(const QString& className)
{
    // Dialog classes not listed here fall back to the index.
    static const QHash<QString, QString> chapters{
        {QStringLiteral("CIoConfigDlg"), QStringLiteral("connecting")},
        {QStringLiteral("CClipLevelDlg"), QStringLiteral("main-window")},
        {QStringLiteral("CCommandViewerDlg"), QStringLiteral("main-window")},
        {QStringLiteral("CPleaseWaitDlg"), QStringLiteral("measurements")},
    };
    return chapters.value(className, QStringLiteral("index"));
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("acsrc Help"));
    setObjectName(QStringLiteral("helpWindow"));
    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Search the manual"));
    m_search->setClearButtonEnabled(true);
    m_list = new QListWidget;
    m_list->setWordWrap(true);
    m_browser = new QTextBrowser;
    // Links are not followed by the browser itself; anchorClicked sends them to OnLink, which
    // keeps the history.
    m_browser->setOpenLinks(false);
    m_browser->setSearchPaths({QStringLiteral(":/help")}); // the chapters' pictures
    m_back = new QToolButton;
    m_back->setText(QStringLiteral("&Back"));
    m_back->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    m_back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_back->setShortcut(QKeySequence::Back);
    m_back->setToolTip(QStringLiteral("Back (%1)").arg(QKeySequence(QKeySequence::Back).toString(QKeySequence::NativeText)));
    m_forward = new QToolButton;
    m_forward->setText(QStringLiteral("&Forward"));
    m_forward->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    m_forward->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_forward->setShortcut(QKeySequence::Forward);
    m_forward->setToolTip(
        QStringLiteral("Forward (%1)").arg(QKeySequence(QKeySequence::Forward).toString(QKeySequence::NativeText)));

    auto* side = new QWidget;
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    auto* history = new QHBoxLayout;
    history->addWidget(m_back);
    history->addWidget(m_forward);
    history->addStretch();
    sideLayout->addLayout(history);
    auto* searchLabel = new QLabel(QStringLiteral("&Search:"));
    searchLabel->setBuddy(m_search);
    sideLayout->addWidget(searchLabel);
    sideLayout->addWidget(m_search);
    sideLayout->addWidget(m_list);

    auto* splitter = new QSplitter;
    splitter->addWidget(side);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({300, 640});
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(splitter);
    resize(940, 640);
    // The main window's closing ends the program, whether or not the help
    // is open (it closes the help too).
    setAttribute(Qt::WA_QuitOnClose, false);
    connect(m_search, &QLineEdit::returnPressed, this, &HelpWindow::OpenFirstHit);
    connect(m_back, &QToolButton::clicked, this, &HelpWindow::GoBack);
    connect(m_forward, &QToolButton::clicked, this, &HelpWindow::GoForward);

    connect(m_search, &QLineEdit::textChanged, this, &HelpWindow::Search);
    // A click and an activation both open the item; opening the chapter already shown adds no
    // history entry, because ShowChapter skips the current name.
    connect(m_list, &QListWidget::itemActivated, this, &HelpWindow::OnItemActivated);
    connect(m_list, &QListWidget::itemClicked, this, &HelpWindow::OnItemActivated);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::OnLink);
    // The history starts at the index, at position 0, so Back starts disabled.
    ShowIndexList();
    ShowChapter(QStringLiteral("index"));
}

namespace {

// The one window of Help > Contents and F1, while it is open.
QPointer<HelpWindow>& OpenInstance()
{
    // The QPointer becomes null by itself once the window is deleted.
    static QPointer<HelpWindow> window;
    return window;
}

} // namespace

HelpWindow& HelpWindow::Instance()
{
    QPointer<HelpWindow>& window = OpenInstance();
    if (!window) {
        // A closed window deletes itself; closeEvent has already cleared the pointer, so a request
        // made before the deletion runs still gets a new window.
        window = new HelpWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    return *window;
}

void HelpWindow::closeEvent(QCloseEvent* event)
{
    // A closed window is deleted later: the next request opens a new one.
    if (OpenInstance() == this)
        OpenInstance() = nullptr;
    QWidget::closeEvent(event);
}

void HelpWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the help, as it closes a dialog (the fields pass it on).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HelpWindow::CloseInstance()
{
    // Closes every top-level help window, not only the one from Instance.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* help = qobject_cast<HelpWindow*>(widget))
            help->close();
}

void HelpWindow::ShowContents()
{
    // Clearing the search fires textChanged, so the list shows the index again before the chapter
    // is shown and its row selected.
    m_search->clear();
    ShowChapter(QStringLiteral("index"));
    ShowOver(nullptr);
}

void HelpWindow::ShowSearch()
{
    ShowOver(nullptr);
    m_search->setFocus();
    m_search->selectAll();
}

void HelpWindow::ShowOver(QWidget* owner)
{
    // Only one dialog is watched at a time.
    if (m_owner)
        m_owner->removeEventFilter(this);
    // A widget inside a dialog is mapped to its top-level window.
    m_owner = owner ? owner->window() : nullptr;
    // A modal window blocks every window of the program but its own
    // transient windows: the help becomes one of the dialog's while it is
    // open.
    create();
    windowHandle()->setTransientParent(m_owner && m_owner->windowHandle() ? m_owner->windowHandle() : nullptr);
    if (m_owner)
        m_owner->installEventFilter(this);
    show();
    raise();
    activateWindow();
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The dialog goes away: the help stays as a window of its own.
    if (watched == m_owner && (event->type() == QEvent::Hide || event->type() == QEvent::Destroy)) {
        m_owner->removeEventFilter(this);
        m_owner = nullptr;
        if (windowHandle())
            windowHandle()->setTransientParent(nullptr);
    }
    return QWidget::eventFilter(watched, event);
}

void HelpWindow::ShowChapter(const QString& name)
{
    // A name that is not a chapter never enters the history; Display shows the not-built message
    // for it.
    if (!FindChapter(name)) {
        Display(name);
        return;
    }
    // A new chapter drops the chapters ahead of the present one.
    if (m_historyPosition < 0 || m_history.value(m_historyPosition) != name) {
        m_history = m_history.mid(0, m_historyPosition + 1);
        m_history.append(name);
        m_historyPosition = static_cast<int>(m_history.size()) - 1;
    }
    Display(name);
}

void HelpWindow::GoBack()
{
    // Back and Forward only move the position; the history list is kept.
    if (m_historyPosition > 0)
        Display(m_history.value(--m_historyPosition));
}

void HelpWindow::GoForward()
{
    if (m_historyPosition + 1 < m_history.size())
        Display(m_history.value(++m_historyPosition));
}

void HelpWindow::UpdateHistoryButtons()
{
    m_back->setEnabled(m_historyPosition > 0);
    m_forward->setEnabled(m_historyPosition + 1 < m_history.size());
}

void HelpWindow::OpenFirstHit()
{
    // Items with no chapter name, such as the no-match line, are skipped.
    for (int i = 0; i < m_list->count(); ++i) {
        if (!m_list->item(i)->data(Qt::UserRole).toString().isEmpty()) {
            m_list->setCurrentRow(i);
            OnItemActivated(m_list->item(i));
            return;
        }
    }
}

void HelpWindow::Display(const QString& name)
{
    // The buttons are updated first, so they are right even when the chapter is missing.
    UpdateHistoryButtons();
    const HelpChapter* chapter = FindChapter(name);
    if (!chapter) {
        m_browser->setHtml(QStringLiteral("<p>The manual was not built into this program.</p>"));
        m_current.clear();
        return;
    }
    m_current = name;
    m_browser->setHtml(chapter->html);
    setWindowTitle(QStringLiteral("acsrc Help - %1").arg(chapter->title));
    // While a search is shown, the list keeps its results instead of following the page.
    if (m_search->text().isEmpty()) {
        for (int i = 0; i < m_list->count(); ++i)
            if (m_list->item(i)->data(Qt::UserRole).toString() == name)
                m_list->setCurrentRow(i);
    }
}

void HelpWindow::ShowIndexList()
{
    m_list->clear();
    for (const HelpChapter& chapter : HelpChapters()) {
        // The index chapter is listed as "Contents" instead of its heading.
        auto* item = new QListWidgetItem(chapter.name == QLatin1String("index") ? QStringLiteral("Contents")
                                                                                 : chapter.title);
        item->setData(Qt::UserRole, chapter.name);
        m_list->addItem(item);
    }
}

void HelpWindow::Search(const QString& text)
{
    // The text is split on runs of whitespace; blank text restores the index list.
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        ShowIndexList();
        return;
    }
    m_list->clear();
    for (const HelpChapter& chapter : HelpChapters()) {
        if (chapter.name == QLatin1String("index"))
            continue;
        // Every word must occur in the chapter's plain text, ignoring case, as a substring: "volt
        // limit" matches a chapter that has "Voltage" and "limits".
        const bool all = std::all_of(words.begin(), words.end(), [&](const QString& word) {
            return chapter.text.contains(word, Qt::CaseInsensitive);
        });
        if (!all)
            continue;
        auto* item = new QListWidgetItem(chapter.title);
        item->setData(Qt::UserRole, chapter.name);
        m_list->addItem(item);
    }
    if (m_list->count() == 0) {
        auto* item = new QListWidgetItem(QStringLiteral("No chapter contains \"%1\".").arg(text.trimmed()));
        // With no flags the line cannot be selected, and it has no chapter name, so activating it
        // does nothing.
        item->setFlags(Qt::NoItemFlags);
        m_list->addItem(item);
    }
}

QStringList HelpWindow::ListedTitles() const
{
    QStringList titles;
    for (int i = 0; i < m_list->count(); ++i)
        titles.append(m_list->item(i)->text());
    return titles;
}

void HelpWindow::OnItemActivated(QListWidgetItem* item)
{
    const QString name = item->data(Qt::UserRole).toString();
    if (name.isEmpty())
        return;
    ShowChapter(name);
    // A search result opens at the first place the first word is found.
    const QStringList words = m_search->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (!words.isEmpty()) {
        // Only the first word is found, searching from the top of the page.
        m_browser->moveCursor(QTextCursor::Start);
        m_browser->find(words.first());
    }
}

void HelpWindow::OnLink(const QUrl& url)
{
    // Only relative and qrc links are handled; other schemes are ignored.
    if (url.scheme().isEmpty() || url.scheme() == QLatin1String("qrc")) {
        QString name = url.path().section(QLatin1Char('/'), -1);
        // The last path segment loses its last extension: "help/connecting.md" becomes
        // "connecting", and a name with no dot is kept whole.
        name = name.left(name.lastIndexOf(QLatin1Char('.')) < 0 ? name.size() : name.lastIndexOf(QLatin1Char('.')));
        if (FindChapter(name)) {
            // Following a link clears the search, so the list returns to the index.
            m_search->clear();
            ShowChapter(name);
        }
    }
}

bool HelpKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Anything but an F1 key press passes through unchanged.
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1)
        return QObject::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return QObject::eventFilter(watched, event);
    QWidget* window = widget->window();
    // F1 inside the help window is passed on, not handled again.
    if (window && window->objectName() == QLatin1String("helpWindow"))
        return false;
    HelpWindow& help = HelpWindow::Instance();
    // A dialog gets its own chapter and keeps the help above it; any other window gets the
    // contents in a free window.
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        help.ShowChapter(HelpChapterForDialog(QString::fromLatin1(dialog->metaObject()->className())));
        help.ShowOver(dialog);
    } else {
        help.ShowContents();
    }
    // Handled F1 presses are consumed.
    return true;
}
