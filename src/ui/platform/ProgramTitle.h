#pragma once

#include <QString>

// The title of the main window and the caption of message boxes.
inline QString ProgramTitle() { return QStringLiteral("RU Vezidi RAD"); }
