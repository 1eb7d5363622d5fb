#pragma once
// Who the program is to the desktop and to its user: the application and
// desktop-file names (so a desktop shows the window under its menu entry,
// org.acsrc.acsrc.desktop, whose StartupWMClass is the application name),
// the window icon, the version, and the About box with the licence.

#include <QString>
#include <memory>

class QMessageBox;
class QWidget;

inline constexpr const char* ACSRC_DESKTOP_FILE_NAME = "org.acsrc.acsrc";

// Sets the names, version and icon on the running application; call right
// after creating it.
void ApplyProgramIdentity();

// The About box: the program's name, its version, copyright and licence.
std::unique_ptr<QMessageBox> CreateAboutBox(QWidget* parent);
