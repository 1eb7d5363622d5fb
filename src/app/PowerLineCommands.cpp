/*
 * Adds the power-line transient builders to the Tests menu and turns each dialog's parameters into
 * a generated list for the transient editor. Every handler keeps one order: run the dialog through
 * the replaceable runner, confirm or advise against the main view's present voltage, adjust the
 * measurement mask where the test needs it, then build the list and load it. Cancelling the dialog
 * or a confirmation returns before the settings or the editor are touched.
 */
#include "app/PowerLineCommands.h"

#include <QMenu>
#include <QMenuBar>

#include "app/AcSrcApp.h"
#include "app/MainFrame.h"
#include "app/UpdateHints.h"
#include "tests/DropoutDlg.h"
#include "tests/InrushDlg.h"
#include "tests/PowerLineBuilders.h"
#include "tests/RingGeneratorDlg.h"
#include "tests/SurgeSagDlg.h"
#include "transient/TransientEditorDlg.h"
#include "ui/mainview/AcsrcView.h"

// Parented to the main frame, so it is deleted with the window.
CPowerLineCommands::CPowerLineCommands(CAcSrcApp& app) : QObject(&app.MainFrame()), m_app(app)
{
    m_runDialog = [](QDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
    QMenuBar* bar = m_app.MainFrame().menuBar();
    // Reuses a Tests menu that other commands already created under this object name, so the
    // builders join it after a separator instead of adding a second menu.
    QMenu* tests = bar->findChild<QMenu*>(QStringLiteral("testsMenu"));
    if (!tests) {
        tests = bar->addMenu(tr("&Tests"));
        tests->setObjectName(QStringLiteral("testsMenu"));
    }
    tests->addSeparator();
    tests->addAction(QStringLiteral("&Surge/Sag..."), this, &CPowerLineCommands::OnSurgeSag);
    tests->addAction(QStringLiteral("&Dropout..."), this, &CPowerLineCommands::OnDropout);
    tests->addAction(QStringLiteral("&Inrush Current..."), this, &CPowerLineCommands::OnInrush);
    tests->addAction(QStringLiteral("&Ring Generator..."), this, &CPowerLineCommands::OnRingGenerator);
}

double CPowerLineCommands::PanelVoltage() const { return m_app.View().Values().voltage; }
double CPowerLineCommands::PanelFrequency() const { return m_app.View().Values().frequency; }

void CPowerLineCommands::LoadIntoEditor(const GeneratedTransient& list)
{
    // Opens or raises the editor first; if the app still has no editor, the list is dropped but
    // the timebase hint is still sent.
    m_app.OnOutputTransients();
    if (CTransientEditorDlg* editor = m_app.TransientEditor())
        editor->LoadGeneratedList(list.Count(), list.volts.data(), list.durations.data(), list.Slews(), list.Dc(),
                                  list.Freqs(), list.measurementStep);
    m_app.Document().UpdateAllViews(HINT_TIMEBASE);
}

void CPowerLineCommands::OnSurgeSag()
{
    CSurgeSagDlg dialog(&m_app.MainFrame());
    if (!m_runDialog(dialog))
        return;
    const double v = PanelVoltage();
    if (!ConfirmNominalVoltage(v))
        return;
    LoadIntoEditor(BuildSurgeSag(v, PanelFrequency(), dialog.Params()));
}

void CPowerLineCommands::OnDropout()
{
    CDropoutDlg dialog(&m_app.MainFrame());
    if (!m_runDialog(dialog))
        return;
    const double v = PanelVoltage();
    if (!ConfirmNominalVoltage(v))
        return;
    // A triggered dropout is shown as waveforms.
    if (dialog.Params().trigger != DROPOUT_TRIGGER_NONE) {
        // Changed only after the voltage was confirmed, so a cancelled dropout leaves the mask as
        // it was.
        int& mask = m_app.Document().Settings().mainMeasurementMask;
        mask = WaveformOnlyMask(mask);
    }
    LoadIntoEditor(BuildDropout(v, PanelFrequency(), dialog.Params()));
}

void CPowerLineCommands::OnInrush()
{
    CInrushDlg dialog(&m_app.MainFrame());
    if (!m_runDialog(dialog))
        return;
    // Only advises: its result is not checked, so the inrush always proceeds and the list is built
    // from the frequency alone.
    AdviseInrushVoltage(PanelVoltage());
    int& mask = m_app.Document().Settings().mainMeasurementMask;
    mask = InrushMask(mask);
    LoadIntoEditor(BuildInrush(PanelFrequency(), dialog.Params()));
}

void CPowerLineCommands::OnRingGenerator()
{
    CRingGeneratorDlg dialog(&m_app.MainFrame());
    if (!m_runDialog(dialog))
        return;
    if (!ConfirmRingGenerator(m_app.Document().Instrument()))
        return;
    LoadIntoEditor(BuildRingGenerator(dialog.Params()));
}
