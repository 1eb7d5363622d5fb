/*
 * Attaches the setup dialogs and the view exports to the main frame's existing menus, found by
 * their titles, and adds an Edit menu of its own. Each handler opens a modal dialog on the
 * document or its instrument; only the user-limits handler writes results back itself, into the
 * document settings. The view's double-click requests are wired to the same handlers as the menu
 * items.
 */
#include "app/SetupCommands.h"

#include <QMenu>
#include <QMenuBar>

#include "app/AcSrcApp.h"
#include "app/MainFrame.h"
#include "ui/mainview/AcsrcView.h"
#include "ui/dialogs/FmDlg.h"
#include "ui/dialogs/OutputControlDlg.h"
#include "ui/dialogs/OutputImpedanceDlg.h"
#include "ui/dialogs/SourceRatingsDlg.h"
#include "ui/dialogs/UserLimitsDlg.h"
#include "ui/mainview/MeasurementConfigSheet.h"
#include "instrument/Capabilities.h"

CSetupCommands::CSetupCommands(CAcSrcApp& app) : QObject(&app.MainFrame()), m_app(app)
{
    // A menu that is not found is skipped silently, so its commands are simply absent.
    if (QMenu* measure = FindMenu(QStringLiteral("&Measure"))) {
        measure->addSeparator();
        measure->addAction(QStringLiteral("&Config Measurements..."), this, &CSetupCommands::OnConfigMeasurements);
    }
    connect(&m_app.View(), &CACsrcView::MeasurementConfigRequested, this, &CSetupCommands::OnConfigMeasurements);

    // Created before the lambdas below that dereference it, and owned here, so it lives as long as
    // these commands.
    m_exports = std::make_unique<CViewExports>(m_app.View(), m_app.Document());
    if (QMenu* file = FindMenu(QStringLiteral("&File"))) {
        // Before the print commands.
        QAction* before = file->actions().size() > 4 ? file->actions().at(4) : nullptr;
        auto* save = new QAction(QStringLiteral("Save &Waveform..."), file);
        file->insertAction(before, save);
        connect(save, &QAction::triggered, this, [this] { m_exports->OnSaveWaveform(); });
        // Re-evaluated each time the File menu opens rather than once here.
        connect(file, &QMenu::aboutToShow, this, [this, save] { save->setEnabled(m_exports->CanSaveWaveform()); });
    }
    QMenu* view = FindMenu(QStringLiteral("&View"));
    auto* edit = new QMenu(QStringLiteral("&Edit"), &m_app.MainFrame());
    QAction* copy = edit->addAction(QStringLiteral("&Copy"), this, [this] { m_exports->OnCopy(); });
    copy->setShortcuts({QKeySequence(QStringLiteral("Ctrl+C")), QKeySequence(QStringLiteral("Ctrl+Insert"))});
    edit->addAction(QStringLiteral("Send to &Spreadsheet"), this, [this] { m_exports->OnSendToSpreadsheet(); });
    // Placed just left of View; with no View menu the null position appends it at the end of the
    // bar.
    m_app.MainFrame().menuBar()->insertMenu(view ? view->menuAction() : nullptr, edit);

    if (QMenu* source = FindMenu(QStringLiteral("&Source"))) {
        source->addSeparator();
        source->addAction(QStringLiteral("&Ratings..."), this, &CSetupCommands::OnRatings);
        source->addAction(QStringLiteral("User Defined &Limits..."), this, &CSetupCommands::OnUserLimits);
        source->addAction(QStringLiteral("&Output Control..."), this, &CSetupCommands::OnOutputControl);
        QAction* impedance =
            source->addAction(QStringLiteral("Output &Impedance..."), this, &CSetupCommands::OnOutputImpedance);
        QAction* fm = source->addAction(QStringLiteral("&Frequency Modulation..."), this,
                                        &CSetupCommands::OnFrequencyModulation);
        // Enabled by what the connected source can do, each time the menu opens.
        connect(source, &QMenu::aboutToShow, this, [this, impedance, fm] {
            // Example: a source reporting CAP_IMPEDANCE but not CAP_EXT_INPUT gets Output
            // Impedance enabled and Frequency Modulation disabled; with both bits, modulation is
            // still disabled while the transfer-time window is open.
            const int capabilities = m_app.Document().Instrument().GetCapabilities();
            impedance->setEnabled(capabilities & CAP_IMPEDANCE);
            fm->setEnabled((capabilities & CAP_EXT_INPUT) && !m_app.IsTransferTimeOpen());
        });
    }
    connect(&m_app.View(), &CACsrcView::OutputControlRequested, this, &CSetupCommands::OnOutputControl);
}

void CSetupCommands::OnRatings()
{
    CSourceRatingsDlg dialog(m_app.Document().Instrument(), &m_app.MainFrame());
    dialog.Run();
}

void CSetupCommands::OnUserLimits()
{
    // The dialog edits a copy of the six limits; the document settings change only on OK, all six
    // together, and nothing is sent to the source here.
    DocumentSettings& s = m_app.Document().Settings();
    CUserLimitsDlg::Limits limits{s.userVoltageMin, s.userVoltageMax, s.userDcOffsetMin,
                                  s.userDcOffsetMax, s.userFrequencyMin, s.userFrequencyMax};
    const CACsrcView::PanelValues& values = m_app.View().Values();
    CUserLimitsDlg dialog(m_app.Document().Instrument(), limits,
                          CUserLimitsDlg::PanelLevels{values.voltage, values.dcOffset, values.frequency},
                          &m_app.MainFrame());
    if (dialog.exec() != QDialog::Accepted)
        return;
    limits = dialog.GetLimits();
    s.userVoltageMin = limits.acMin;
    s.userVoltageMax = limits.acMax;
    s.userDcOffsetMin = limits.dcMin;
    s.userDcOffsetMax = limits.dcMax;
    s.userFrequencyMin = limits.frequencyMin;
    s.userFrequencyMax = limits.frequencyMax;
}

void CSetupCommands::OnOutputControl()
{
    COutputControlDlg dialog(m_app.Document(), &m_app.MainFrame());
    dialog.exec();
}

void CSetupCommands::OnOutputImpedance()
{
    COutputImpedanceDlg dialog(m_app.Document().Instrument(), &m_app.MainFrame());
    dialog.exec();
}

void CSetupCommands::OnFrequencyModulation()
{
    CFmDlg dialog(m_app.Document().Instrument(), &m_app.MainFrame());
    dialog.exec();
}

QMenu* CSetupCommands::FindMenu(const QString& title) const
{
    // Compares the full title including its ampersand, so "&Measure" matches but "Measure" does
    // not.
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
