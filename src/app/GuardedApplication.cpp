/*
 * Wraps each event's delivery so an exception escaping a handler is reported rather than ending
 * the program.
 */
#include "app/GuardedApplication.h"

#include "io/AcSrcException.h"

bool CGuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const CAcSrcException& e) {
        e.ReportError();
    } catch (const std::exception& e) {
        ShowPrompt(e.what(), PromptIcon::Warning);
    }
    return false;
}
