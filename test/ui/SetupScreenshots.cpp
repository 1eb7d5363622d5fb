// Saves pictures of the measurement configuration sheet's two pages and of
// the source setup dialogs, each against an emulated source, into the folder
// given as the first argument (doc/screenshots/README.md tells how).
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <clocale>

#include "EmulatedSource.h"
#include "ScriptedPrompt.h"
#include "ui/dialogs/FmDlg.h"
#include "ui/dialogs/OutputControlDlg.h"
#include "ui/dialogs/OutputImpedanceDlg.h"
#include "ui/dialogs/SourceRatingsDlg.h"
#include "ui/dialogs/UserLimitsDlg.h"
#include "ui/mainview/ConfigMeas.h"
#include "ui/mainview/MeasurementConfigSheet.h"

namespace {

// Shows the widget and lets pending events run so it is laid out and painted, grabs it into
// folder/name, then hides it again so that the next picture holds only the next widget.
void Save(QWidget& widget, const QString& folder, const char* name)
{
    widget.show();
    QApplication::processEvents();
    widget.grab().save(folder + QLatin1Char('/') + QLatin1String(name));
    widget.hide();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Numbers are then written with a dot whatever the environment says; this comes after the
    // QApplication is built because on Unix constructing it applies the environment's locale.
    std::setlocale(LC_NUMERIC, "C");
    // Without a target folder the program ends with status 2 and saves nothing.
    if (argc < 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    ScopedScriptedPrompt prompt;

    // The /20 option gives the source the FM generator, so the frequency modulation dialog at the
    // end has a source behind it.
    EmulatedSourceDocument emulated("zqib7,5=5203B/20");
    CKestrixDoc& doc = *emulated.doc;
    doc.Settings().mainMeasurementMask = 0x600433 | 0x10000;
    doc.Settings().externalMeasurementMask = 0x2000000 | 0x1 | 0x20000;
    doc.ConfigureMeasurementLog(true, "/home/lab/logs/line-test.mlg");
    {
        CMeasurementConfigSheet sheet(doc);
        sheet.resize(620, 460);
        Save(sheet, folder, "config-waveform-display.png");
        // Index 1 is the sheet's second page; the first picture was taken on the page it opens
        // with.
        sheet.Tabs()->setCurrentIndex(1);
        Save(sheet, folder, "config-measurements.png");
    }
    {
        COutputControlDlg dialog(doc);
        Save(dialog, folder, "output-control.png");
    }
    {
        CSourceRatingsDlg dialog(doc.Instrument());
        Save(dialog, folder, "source-ratings.png");
    }
    {
        CUserLimitsDlg dialog(doc.Instrument(), CUserLimitsDlg::Limits{}, CUserLimitsDlg::PanelLevels{120, 0, 60});
        Save(dialog, folder, "user-limits.png");
    }
    {
        COutputImpedanceDlg dialog(doc.Instrument());
        Save(dialog, folder, "output-impedance.png");
    }
    {
        CFmDlg dialog(doc.Instrument());
        Save(dialog, folder, "frequency-modulation.png");
    }
    return 0;
}
