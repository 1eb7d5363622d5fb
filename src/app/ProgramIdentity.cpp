/*
 * Gives the running application its names, version and icon, and builds the About box from the
 * same title, version and icon.
 */
#include "app/ProgramIdentity.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include "AcsrcVersion.h"
#include "ui/platform/ProgramTitle.h"

void ApplyProgramIdentity()
{
    // Qt derives its default settings and data locations from the application and organization
    // names, so changing either moves where stored settings are looked up.
    QApplication::setApplicationName(QStringLiteral("acsrc"));
    QApplication::setOrganizationName(QStringLiteral("acsrc"));
    QApplication::setApplicationVersion(QStringLiteral(ACSRC_VERSION));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(ACSRC_DESKTOP_FILE_NAME));
    // The installed theme's icon where there is one, else the built-in copy.
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(ACSRC_DESKTOP_FILE_NAME),
                                                    QIcon(QStringLiteral(":/icons/org.acsrc.acsrc.svg"))));
}

std::unique_ptr<QMessageBox> CreateAboutBox(QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(QStringLiteral("About ") + ProgramTitle());
    // Reads the icon ApplyProgramIdentity set, so that must have run first for the box to show it.
    box->setIconPixmap(QGuiApplication::windowIcon().pixmap(64, 64));
    box->setTextFormat(Qt::RichText);
    box->setText(QStringLiteral("<h3>%1</h3><p>AC power source control program<br>Version %2</p>")
                     .arg(ProgramTitle(), QStringLiteral(ACSRC_VERSION)));
    box->setInformativeText(
        QStringLiteral("<p>%1</p><p>This program is free software: you can redistribute it and/or modify it under "
                       "the terms of the %2.</p><p>It comes with NO WARRANTY, to the extent permitted by law.</p>")
            .arg(QStringLiteral(ACSRC_COPYRIGHT).toHtmlEscaped(), QStringLiteral(ACSRC_LICENSE_NAME)));
    box->setStandardButtons(QMessageBox::Ok);
    return box;
}
