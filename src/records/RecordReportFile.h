#pragma once
// Opens a record's report with the desktop's PDF viewer: the bytes go into
// a temporary file (kept, so the viewer can read it after the window
// closes; the system's temporary folder is cleared in time).

#include <QString>
#include <string>

class QWidget;

// The file written, or an empty text after telling the user why not.
QString OpenRecordReport(QWidget* parent, const std::string& recordId, const std::string& pdf);
