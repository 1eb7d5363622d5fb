/*
 * Begin pushes a wait cursor onto Qt's override-cursor stack and End pops it, so calls must be
 * paired.
 */
#include "ui/platform/QtBusyIndicator.h"

#include <QApplication>
#include <QCursor>

void QtBusyIndicator::Begin() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

void QtBusyIndicator::End() { QApplication::restoreOverrideCursor(); }
