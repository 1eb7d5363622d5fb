// The smallest Qt Widgets program: one empty window. The start-up benchmark
// sets the program beside it.
#include <QApplication>
#include <QWidget>

#include "ui/platform/FirstPaintReport.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(800, 600);
    window.show();
    FirstPaintReport::InstallFor(window);
    return application.exec();
}
