#include "app/SetupCommands.h"

#include <QMenu>
#include <QMenuBar>

#include "app/AcSrcApp.h"
#include "app/MainFrame.h"
#include "ui/mainview/AcsrcView.h"
#include "ui/mainview/MeasurementConfigSheet.h"

CSetupCommands::CSetupCommands(CAcSrcApp& app) : QObject(&app.MainFrame()), m_app(app)
{
    if (QMenu* measure = FindMenu(QStringLiteral("&Measure"))) {
        measure->addSeparator();
        measure->addAction(QStringLiteral("&Config Measurements..."), this, &CSetupCommands::OnConfigMeasurements);
    }
    connect(&m_app.View(), &CACsrcView::MeasurementConfigRequested, this, &CSetupCommands::OnConfigMeasurements);
}

QMenu* CSetupCommands::FindMenu(const QString& title) const
{
    for (QAction* action : m_app.MainFrame().menuBar()->actions())
        if (action->menu() && action->text() == title)
            return action->menu();
    return nullptr;
}

void CSetupCommands::OnConfigMeasurements()
{
    CMeasurementConfigSheet sheet(m_app.Document(), &m_app.MainFrame());
    sheet.exec();
}
