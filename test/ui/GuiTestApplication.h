#pragma once
// The one QApplication of a widget test executable, on the offscreen
// platform so the tests run without a display. Created on first use and kept
// for the whole run.

#include <QApplication>
#include <clocale>

inline QApplication& GuiTestApplication()
{
    static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "ui_test";
        static char* argv[] = {name, nullptr};
        auto* created = new QApplication(argc, argv);
        // As the program does: numbers in commands need a decimal point.
        std::setlocale(LC_NUMERIC, "C");
        return created;
    }();
    return *application;
}
