/*
 * Adds the Tests menu's modulation, transfer time and phase difference commands and keeps their
 * enabled states current. The constructor finds or creates the menu named testsMenu and hooks
 * UpdateCommandStates to the aboutToShow signals of the Tests and Source menus. The transfer time
 * window is modeless and held by a QPointer, so IsTransferTimeOpen turns false once that window
 * object is destroyed; the modulation and phase difference dialogs are modal and live on the
 * stack.
 */
#include "app/LineTestCommands.h"

#include <QMenu>
#include <QMenuBar>

#include "app/AcSrcApp.h"
#include "app/MainFrame.h"
#include "instrument/Capabilities.h"
#include "tests/ModulationDlg.h"
#include "tests/PhaseDifferenceDlg.h"
#include "tests/TransferTimeDlg.h"
#include "ui/mainview/AcsrcView.h"

CLineTestCommands::CLineTestCommands(CAcSrcApp& app) : QObject(&app.MainFrame()), m_app(app)
{
    // Looked up by object name, so whichever of this and the main frame runs first creates the
    // menu and the other adds to it.
    QMenu* tests = m_app.MainFrame().menuBar()->findChild<QMenu*>(QStringLiteral("testsMenu"));
    if (!tests) {
        tests = m_app.MainFrame().menuBar()->addMenu(tr("&Tests"));
        tests->setObjectName(QStringLiteral("testsMenu"));
    }
    m_modulation = tests->addAction(QStringLiteral("&Modulation..."), this, &CLineTestCommands::OnModulation);
    m_transferTimeAction =
        tests->addAction(QStringLiteral("&Transfer Time..."), this, &CLineTestCommands::OnTransferTime);
    m_phaseDifference =
        tests->addAction(QStringLiteral("&Phase Difference..."), this, &CLineTestCommands::OnPhaseDifference);
    connect(tests, &QMenu::aboutToShow, this, &CLineTestCommands::UpdateCommandStates);
    // The Source menu is found by its title text; without it, only opening the Tests menu updates
    // the states.
    if (QMenu* source = FindMenu(QStringLiteral("&Source")))
        connect(source, &QMenu::aboutToShow, this, &CLineTestCommands::UpdateCommandStates);
}

bool CLineTestCommands::IsTransferTimeOpen() const { return m_transferTime != nullptr; }
CTransferTimeDlg* CLineTestCommands::TransferTimeWindow() const { return m_transferTime; }

QMenu* CLineTestCommands::FindMenu(const QString& title) const
{
    for (QAction* action : m_app.MainFrame().menuBar()->actions())
        if (action->menu() && action->text() == title)
            return action->menu();
    return nullptr;
}

void CLineTestCommands::UpdateCommandStates()
{
    const bool externalInput = m_app.Document().Instrument().GetCapabilities() & CAP_EXT_INPUT;
    const bool transferTimeOpen = IsTransferTimeOpen();
    m_modulation->setEnabled(!transferTimeOpen);
    m_transferTimeAction->setEnabled(externalInput && !m_app.IsTransientEditorOpen());
    m_phaseDifference->setEnabled(externalInput);
    // The transients action is matched by its exact text, so renaming it in the main frame stops
    // it from being disabled here.
    if (QMenu* source = FindMenu(QStringLiteral("&Source")))
        for (QAction* action : source->actions())
            if (action->text() == QStringLiteral("Output &Transients..."))
                action->setEnabled(!transferTimeOpen);
}

void CLineTestCommands::OnModulation() { OpenModulationProfile({}); }

void CLineTestCommands::OpenModulationProfile(const QString& path)
{
    CModulationDlg dialog(&m_app.Document().Instrument(), &m_app.View(), &m_app.MainFrame());
    // An empty path opens the dialog with no profile loaded; the path is passed in the local 8-bit
    // encoding.
    if (!path.isEmpty())
        dialog.LoadProfileFrom(path.toLocal8Bit().toStdString());
    dialog.exec();
}

void CLineTestCommands::OnTransferTime()
{
    // Only one transfer time window exists at a time; a second request brings the open one
    // forward.
    if (m_transferTime) {
        m_transferTime->raise();
        m_transferTime->activateWindow();
        return;
    }
    m_transferTime = new CTransferTimeDlg(m_app.Document(), &m_app.View(), &m_app.MainFrame());
    m_transferTime->show();
}

void CLineTestCommands::OnPhaseDifference()
{
    CPhaseDifferenceDlg dialog(m_app.Document().Instrument(), &m_app.MainFrame());
    dialog.exec();
}
