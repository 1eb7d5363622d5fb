/*
 * Maps the core's icon and button choices onto a QMessageBox, runs it modally and maps the pressed
 * button back to a PromptAnswer. The hook from SetBeforeShow runs first. The box's parent is the
 * set parent, or else the active window, and an empty caption falls back to ProgramTitle().
 */
#include "ui/platform/QtPrompt.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>

#include "ui/platform/ProgramTitle.h"

namespace {

QMessageBox::Icon ToQt(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Error:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::None:
        break;
    }
    // PromptIcon::None leaves the switch and gets no icon.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQt(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::Ok:
        return QMessageBox::Ok;
    case PromptButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case PromptButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    }
    // Reached only for a value outside the listed enumerators.
    return QMessageBox::Ok;
}

// exec() returns the standard-button code of the pressed button; any code not listed becomes
// PromptAnswer::Ok.
PromptAnswer FromQt(int button)
{
    switch (button) {
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    case QMessageBox::Retry:
        return PromptAnswer::Retry;
    case QMessageBox::Cancel:
        return PromptAnswer::Cancel;
    default:
        return PromptAnswer::Ok;
    }
}

} // namespace

PromptAnswer QtPrompt::Show(const std::string& text, PromptIcon icon, PromptButtons buttons, const std::string& caption)
{
    if (m_beforeShow)
        m_beforeShow();
    // Text and caption are read as Latin-1.
    QMessageBox box(ToQt(icon), caption.empty() ? ProgramTitle() : QString::fromLatin1(caption),
                    QString::fromLatin1(text), ToQt(buttons), m_parent ? m_parent : QApplication::activeWindow());
    // A box shown in the middle of a busy operation waits for the user: it
    // gets the normal cursor, and the wait cursor comes back afterwards.
    const bool busy = QApplication::overrideCursor() != nullptr;
    // An arrow cursor is pushed above the wait cursor and popped after exec, which leaves the
    // override-cursor stack as the busy indicator set it.
    if (busy)
        QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    const int answer = box.exec();
    if (busy)
        QApplication::restoreOverrideCursor();
    return FromQt(answer);
}
