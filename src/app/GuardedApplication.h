#pragma once
// The program's Qt application object. An exception that escapes an event
// handler (a button's slot, a dialog, a timer) is shown in a message box and
// the program goes on with the next event, as the original framework did;
// no exception ends the program.

#include <QApplication>

class CGuardedApplication : public QApplication {
public:
    CGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};
