/*
 * Gives a dialog's buttons, checkable group boxes and buddied labels access keys in one pass per
 * window. The pass first collects every key the texts already carry, so that new keys never clash
 * with them. It then inserts '&' into texts that have no key, after finding a buddy for each label
 * that lacks one. A dynamic property marks the window as done, so a dialog shown again keeps its
 * keys. AccessKeyAssigner starts the pass from the Show event of each dialog.
 */
#include "ui/platform/AccessKeys.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>

namespace {

// Dynamic property set on a window once its keys are assigned; AssignAccessKeys returns at once
// when it is true, so showing a dialog again never adds a second '&'.
constexpr const char* kAssignedProperty = "acsrcAccessKeysAssigned";

// The letter after a single '&', or 0.
QChar AccessKeyOf(const QString& text)
{
    // The loop stops before the last character, so a trailing '&' yields no key. Example: "Save &&
    // &Load" skips the "&&" pair and returns 'l'.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toLower();
        ++i; // "&&" is a literal ampersand
    }
    return {};
}

// Puts '&' before the first free letter that starts a word, else before any
// free letter; the text is unchanged when every letter is taken.
QString WithAccessKey(const QString& text, QSet<QChar>& used)
{
    // The first pass takes only letters or digits not preceded by a letter or digit; the second
    // takes any. Example with 'o' and 'p' used: "Open port" finds no free word start, so it
    // becomes "Op&en port".
    for (const bool wordStartsOnly : {true, false}) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            // Lowercasing makes 'S' and 's' the same key, matching AccessKeyOf.
            const QChar letter = text[i].toLower();
            if (!text[i].isLetterOrNumber() || used.contains(letter))
                continue;
            if (wordStartsOnly && i > 0 && text[i - 1].isLetterOrNumber())
                continue;
            used.insert(letter);
            return text.left(i) + QLatin1Char('&') + text.mid(i);
        }
    }
    return text;
}

// Labels are excluded so that a label beside another label is never made its buddy.
bool TakesFocus(const QWidget* widget)
{
    return widget && widget->focusPolicy() != Qt::NoFocus && !qobject_cast<const QLabel*>(widget);
}

// The field a label stands for: the next cell of its grid row, or the next
// widget of its row layout.
QWidget* FieldBeside(QLabel* label)
{
    QWidget* parent = label->parentWidget();
    if (!parent)
        return nullptr;
    // Every layout under the parent is tried until one holds the label as a direct item.
    const QList<QLayout*> layouts = parent->findChildren<QLayout*>();
    for (QLayout* layout : layouts) {
        const int index = layout->indexOf(label);
        if (index < 0)
            continue;
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            // column + columnSpan is the first cell right of the label; e.g. a label at column 0
            // spanning 2 looks at column 2. An empty cell or a widget without focus gives no
            // buddy, and no other layout is tried.
            QLayoutItem* next = grid->itemAtPosition(row, column + columnSpan);
            return next && TakesFocus(next->widget()) ? next->widget() : nullptr;
        }
        // When the label is the last item of a box layout, the search goes on to the other
        // layouts.
        if (auto* box = qobject_cast<QBoxLayout*>(layout); box && index + 1 < box->count()) {
            QWidget* next = box->itemAt(index + 1)->widget();
            return TakesFocus(next) ? next : nullptr;
        }
    }
    return nullptr;
}

} // namespace

void AssignAccessKeys(QWidget* window)
{
    if (!window || window->property(kAssignedProperty).toBool())
        return;
    window->setProperty(kAssignedProperty, true);

    // The keys the texts already have are kept and taken.
    QSet<QChar> used;
    // findChildren covers all descendants, not only direct children.
    const QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
    const QList<QGroupBox*> groups = window->findChildren<QGroupBox*>();
    const QList<QLabel*> labels = window->findChildren<QLabel*>();
    for (QAbstractButton* button : buttons)
        used.insert(AccessKeyOf(button->text()));
    for (QGroupBox* group : groups)
        used.insert(AccessKeyOf(group->title()));
    for (QLabel* label : labels)
        if (label->textFormat() != Qt::RichText)
            used.insert(AccessKeyOf(label->text()));
    // Texts without a key put a null QChar into the set; removing it leaves only real keys.
    used.remove(QChar());

    for (QAbstractButton* button : buttons) {
        const QString text = button->text();
        // Buttons with a picture only, and the spin arrows, have no word.
        if (!text.trimmed().isEmpty() && text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}"))) &&
            AccessKeyOf(text).isNull())
            button->setText(WithAccessKey(text, used));
    }
    // Plain group boxes keep their titles; only checkable ones get a key.
    for (QGroupBox* group : groups)
        if (group->isCheckable() && AccessKeyOf(group->title()).isNull())
            group->setTitle(WithAccessKey(group->title(), used));
    for (QLabel* label : labels) {
        // Labels with markup are skipped entirely: they get neither a buddy nor a key.
        if (label->textFormat() == Qt::RichText || label->text().contains(QLatin1Char('<')))
            continue;
        // An existing buddy is kept. When FieldBeside returns null, the label stays without a
        // buddy and so without a key.
        if (!label->buddy())
            label->setBuddy(FieldBeside(label));
        if (label->buddy() && AccessKeyOf(label->text()).isNull())
            label->setText(WithAccessKey(label->text(), used));
    }
}

// Only QDialog objects get keys, and the event is never consumed.
bool AccessKeyAssigner::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        if (auto* dialog = qobject_cast<QDialog*>(watched))
            AssignAccessKeys(dialog);
    }
    return QObject::eventFilter(watched, event);
}
