// The "Configure Measurements" sheet: what its pages show for the document
// and the source, what OK stores (masks, labels, rate, continuous flag, the
// log objects), the refused update rate, and the main view writing the logs
// after a measurement.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "GuiTestApplication.h"
#include "ScopedWorkingDirectory.h"
#include "ScriptedPrompt.h"
#include "app/InstrumentFactory.h"
#include "app/KestrixDoc.h"
#include "instrument/Capabilities.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "ui/controls/TreeCtrlX.h"
#include "ui/mainview/AcsrcView.h"
#include "ui/mainview/ConfigMeas.h"
#include "ui/mainview/ConfigWaveform.h"
#include "ui/mainview/MeasurementConfigSheet.h"
#include "ui/mainview/ViewControls.h"
#include "TestBuildPaths.h"

namespace {

// A closed source with a given capability word: the sheet only reads it.
class CapableSource : public CACPowerSource {
public:
    // m_capabilities is set directly. The source is never opened, so this word is all the sheet
    // sees of it.
    explicit CapableSource(int capabilities) { m_capabilities = capabilities; }
};

class MeasurementConfig : public testing::Test {
protected:
    MeasurementConfig() { GuiTestApplication(); }

    // The factory ignores its bool and returns a source with the given capability word. The added
    // view records every update hint in m_hints, which the tests read to see whether, and with
    // which hint, the sheet updated the views. Calling this again replaces m_doc but leaves
    // m_hints as it was.
    void MakeDocument(int capabilities)
    {
        m_doc = std::make_unique<CKestrixDoc>(
            [capabilities](bool) { return std::make_unique<CapableSource>(capabilities); });
        m_doc->NewDocument(true, nullptr);
        m_doc->AddView([this](int hint) { m_hints.push_back(hint); });
    }

    std::vector<QString> TopLevelTexts(CTreeCtrlX* tree)
    {
        std::vector<QString> texts;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            texts.push_back(tree->topLevelItem(i)->text(0));
        return texts;
    }

    // Scrolls first so the item is on screen, then clicks the centre of its state icon in viewport
    // coordinates, toggling its box the way a user's click would.
    void Click(CTreeCtrlX* tree, QTreeWidgetItem* item)
    {
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->StateIconRect(item).center());
    }

    ScopedWorkingDirectory m_folder;
    ScopedScriptedPrompt m_prompt;
    std::unique_ptr<CKestrixDoc> m_doc;
    std::vector<int> m_hints;
};

TEST_F(MeasurementConfig, TheTreeAndListsFollowTheSourceAndTheMasks)
{
    struct Case {
        int capabilities;
        std::vector<QString> groups;
        int listEntries;
        bool externalList;
    };
    // With capability 0 the tree has three groups, the main list has 8 entries and the external
    // list is disabled. With the external-input and neutral-harmonics bits there are six groups
    // and 10 entries.
    const Case cases[] = {
        {0, {"Voltage", "Current", "Power"}, 8, false},
        {CAP_EXT_INPUT | CAP_NEUTRAL_HARM,
         {"Voltage", "Current", "Power", "Ext Voltage", "Ext Current", "Ext Power"},
         10,
         true},
    };
    for (const Case& c : cases) {
        MakeDocument(c.capabilities);
        // MM_CURR_WAVEFORM is in the mask, yet the Current group shows unchecked below. The two
        // waveform bits appear in the main list as "Voltage + Current", not in the tree.
        m_doc->Settings().mainMeasurementMask = MM_VOLT_AC | MM_FREQUENCY | MM_VOLT_WAVEFORM | MM_CURR_WAVEFORM;
        m_doc->Settings().externalMeasurementMask = MM_EXT_VOLT_MIN | MM_CURR_HARMONICS;
        CMeasurementConfigSheet sheet(*m_doc);
        EXPECT_EQ(sheet.Tabs()->tabText(0), "Config Waveform Display");
        EXPECT_EQ(sheet.Tabs()->tabText(1), "Configure Measurements");
        CConfigMeas& meas = sheet.MeasPage();
        EXPECT_EQ(TopLevelTexts(meas.Tree()), c.groups);
        EXPECT_TRUE(meas.Tree()->IsChecked(meas.Item("Voltage", "AC RMS")));
        EXPECT_TRUE(meas.Tree()->IsChecked(meas.Item("Voltage", "Freq")));
        EXPECT_FALSE(meas.Tree()->IsChecked(meas.Item("Voltage", "DC")));
        // A group with a checked item shows the partial mark.
        EXPECT_EQ(CTreeCtrlX::GetStateImage(meas.Item("Voltage", "")), CTreeCtrlX::STATE_PARTIAL);
        EXPECT_EQ(CTreeCtrlX::GetStateImage(meas.Item("Current", "")), CTreeCtrlX::STATE_UNCHECKED);
        if (c.externalList) {
            EXPECT_TRUE(meas.Tree()->IsChecked(meas.Item("Ext Voltage", "Min")));
        }

        CConfigWaveform& waveform = sheet.WaveformPage();
        EXPECT_EQ(waveform.MainList()->count(), c.listEntries);
        EXPECT_EQ(waveform.MainList()->currentText(), "Voltage + Current");
        // The external list shows the harmonic entry from the external mask even where it is
        // disabled.
        EXPECT_EQ(waveform.ExternalList()->currentText(), "Current Harmonics");
        EXPECT_EQ(waveform.ExternalList()->isEnabled(), c.externalList);
        // The external list shows a harmonic entry: the label radios are on.
        EXPECT_TRUE(waveform.FrequencyRadio()->isEnabled());
        EXPECT_TRUE(waveform.FrequencyRadio()->isChecked());
    }
}

TEST_F(MeasurementConfig, OkStoresBothMasksLabelsRateContinuousAndUpdatesTheViewsWithHintZero)
{
    MakeDocument(CAP_EXT_INPUT);
    // No control on the sheet is tied to the top bit, and the mask expected after OK shows it
    // kept.
    m_doc->Settings().mainMeasurementMask = static_cast<int>(0x80000000u) | MM_VOLT_AC | MM_VOLT_HARMONICS;
    m_doc->Settings().externalMeasurementMask = 0;
    CMeasurementConfigSheet sheet(*m_doc);
    sheet.show();
    CConfigWaveform& waveform = sheet.WaveformPage();
    CConfigMeas& meas = sheet.MeasPage();
    sheet.Tabs()->setCurrentWidget(&meas);

    // THD is turned on and AC RMS off, so THD is the only voltage item left checked.
    Click(meas.Tree(), meas.Item("Voltage", "THD"));
    Click(meas.Tree(), meas.Item("Voltage", "AC RMS"));
    // A group's box checks all its items.
    Click(meas.Tree(), meas.Item("Ext Power", ""));
    EXPECT_TRUE(meas.IsModified());
    waveform.MainList()->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt emits only for user choices, so the signal
    // is emitted by hand. Main index 2 becomes MM_CURR_WAVEFORM in place of MM_VOLT_HARMONICS, and
    // external index 6 becomes MM_CURR_HARMONICS.
    emit waveform.MainList()->activated(2);
    waveform.ExternalList()->setCurrentIndex(6);
    emit waveform.ExternalList()->activated(6);
    // Choosing harmonic numbers over frequencies is what makes HasFrequencyLabels false after OK.
    waveform.HarmonicNumberRadio()->setChecked(true);
    meas.UpdateRateEdit()->setText("12");
    meas.ContinuousCheck()->setChecked(true);
    sheet.accept();

    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    const DocumentSettings& s = m_doc->Settings();
    EXPECT_EQ(s.mainMeasurementMask, static_cast<int>(0x80000000u) | MM_VOLT_THD | MM_CURR_WAVEFORM);
    EXPECT_EQ(s.externalMeasurementMask, MM_POWER_DC | MM_POWER_AC | MM_POWER_APPARENT | MM_POWER_REACTIVE |
                                             MM_POWER_FACTOR | MM_POWER_TOTAL | MM_CURR_HARMONICS);
    EXPECT_FALSE(m_doc->HasFrequencyLabels());
    EXPECT_EQ(s.updateRate, 12);
    EXPECT_TRUE(m_doc->IsContinuousMeasurement());
    EXPECT_TRUE(m_doc->IsModified());
    // Exactly one update of the views, with hint 0.
    EXPECT_EQ(m_hints, std::vector<int>{0});
}

TEST_F(MeasurementConfig, NoneInBothListsDisablesTheLabelRadios)
{
    MakeDocument(CAP_EXT_INPUT);
    m_doc->Settings().mainMeasurementMask = MM_VOLT_AC;
    m_doc->Settings().externalMeasurementMask = 0;
    CMeasurementConfigSheet sheet(*m_doc);
    CConfigWaveform& waveform = sheet.WaveformPage();
    // Neither mask carries a waveform bit, so both lists read None and the label radios are off.
    // Picking main entry 5 enables them and adds MM_VOLT_HARMONIC_PHASES to MM_VOLT_AC.
    EXPECT_EQ(waveform.MainList()->currentText(), "None");
    EXPECT_FALSE(waveform.FrequencyRadio()->isEnabled());
    EXPECT_FALSE(waveform.HarmonicNumberRadio()->isEnabled());
    waveform.MainList()->setCurrentIndex(5);
    emit waveform.MainList()->activated(5);
    EXPECT_TRUE(waveform.HarmonicNumberRadio()->isEnabled());
    sheet.accept();
    EXPECT_EQ(m_doc->Settings().mainMeasurementMask, MM_VOLT_AC | MM_VOLT_HARMONIC_PHASES);
}

TEST_F(MeasurementConfig, AnUpdateRateOutsideOneToSixtyFourKeepsTheSheetOpenAndChangesNothing)
{
    MakeDocument(0);
    // 65 and 0 lie outside 1 to 64, and "abc" is not an integer. Each refusal raises the same
    // message, keeps the sheet open and brings the measurement page to the front.
    for (const char* typed : {"65", "0", "abc"}) {
        CMeasurementConfigSheet sheet(*m_doc);
        sheet.show();
        sheet.MeasPage().UpdateRateEdit()->setText(typed);
        sheet.MeasPage().ContinuousCheck()->setChecked(true);
        sheet.accept();
        EXPECT_NE(sheet.result(), QDialog::Accepted) << typed;
        EXPECT_EQ(sheet.Tabs()->currentWidget(), &sheet.MeasPage());
    }
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>(3, "Please enter an integer between 1 and 64."));
    // 5 is the rate the new document started with: nothing was stored and no view was updated.
    EXPECT_EQ(m_doc->Settings().updateRate, 5);
    EXPECT_FALSE(m_doc->IsContinuousMeasurement());
    EXPECT_TRUE(m_hints.empty());
}

TEST_F(MeasurementConfig, TheLogBoxesEnableTheirPathsAndOkMakesKeepsOrDropsTheLogObjects)
{
    MakeDocument(0);
    {
        CMeasurementConfigSheet sheet(*m_doc);
        sheet.show();
        CConfigMeas& meas = sheet.MeasPage();
        EXPECT_FALSE(meas.MeasurementLogEdit()->isEnabled());
        EXPECT_FALSE(meas.WaveformBrowse()->isEnabled());
        // Checking the log box enables its path field and browse button; the waveform browse
        // button stays disabled until its own box is checked.
        QTest::mouseClick(meas.MeasurementLogCheck(), Qt::LeftButton);
        EXPECT_TRUE(meas.MeasurementLogEdit()->isEnabled());
        EXPECT_TRUE(meas.MeasurementBrowse()->isEnabled());
        meas.MeasurementLogEdit()->setText("m.mlg");
        QTest::mouseClick(meas.WaveformLogCheck(), Qt::LeftButton);
        meas.WaveformLogEdit()->setText("w.wlg");
        sheet.accept();
    }
    // The paths are stored as typed, relative to the working folder.
    CLogFile* measurementLog = m_doc->OpenMeasurementLog();
    ASSERT_NE(measurementLog, nullptr);
    EXPECT_EQ(measurementLog->Path(), "m.mlg");
    ASSERT_NE(m_doc->OpenWaveformLog(), nullptr);
    {
        // Shown checked with the paths; the same path keeps the object, an
        // unchecked box forgets the path.
        CMeasurementConfigSheet sheet(*m_doc);
        CConfigMeas& meas = sheet.MeasPage();
        EXPECT_TRUE(meas.MeasurementLogCheck()->isChecked());
        EXPECT_EQ(meas.WaveformLogEdit()->text(), "w.wlg");
        meas.WaveformLogCheck()->setChecked(false);
        sheet.accept();
    }
    // The pointer comparison shows the object was kept, not made anew, when the path did not
    // change.
    EXPECT_EQ(m_doc->OpenMeasurementLog(), measurementLog);
    EXPECT_EQ(m_doc->OpenWaveformLog(), nullptr);
    // Unchecking the box empties the stored path as well as dropping the object.
    EXPECT_EQ(m_doc->Settings().waveformLogPath, "");
}

// The view after a measurement of the simulated source.
// What the next file dialog showed; the test answers it with a file name
// (typed, as into its name field) or with Cancel.
struct FileDialogSeen {
    bool shown = false;
    QString title;
    QStringList filters;
    QString suffix;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QFileDialog::Options options;
    // The files the dialog had selected when it appeared, before the test answered it.
    QStringList selected;
};

// Arms a 5 ms timer that looks among the visible top-level widgets for a QFileDialog. If none is
// up yet, it arms itself again, at most tries more times. It is armed before the click that opens
// the dialog, since the click returns only once the dialog has closed. seen is captured by
// reference and must outlive the answer.
void AnswerNextFileDialog(FileDialogSeen& seen, const QString& file, int tries = 200)
{
    QTimer::singleShot(5, qApp, [&seen, file, tries] {
        QFileDialog* dialog = nullptr;
        // If more than one visible file dialog exists, the last one listed is used.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* candidate = qobject_cast<QFileDialog*>(window); candidate && candidate->isVisible())
                dialog = candidate;
        if (!dialog) {
            if (tries > 0)
                AnswerNextFileDialog(seen, file, tries - 1);
            return;
        }
        seen.shown = true;
        seen.title = dialog->windowTitle();
        seen.filters = dialog->nameFilters();
        seen.suffix = dialog->defaultSuffix();
        seen.mode = dialog->acceptMode();
        seen.options = dialog->options();
        seen.selected = dialog->selectedFiles();
        // An empty file name answers with Cancel.
        if (file.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(file);
            static_cast<QDialog*>(dialog)->accept(); // its own accept checks the name
        }
    });
}

TEST_F(MeasurementConfig, BrowseAsksForAMeasurementOrWaveformLogAndPutsTheChoiceInItsField)
{
    MakeDocument(0);
    // The program's own file dialog, which the test can drive.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    CConfigMeas::Values values;
    values.logMeasurements = values.logWaveforms = true;
    values.measurementLogPath = "old.mlg";
    values.waveformLogPath = "old.wlg";
    // The page is built alone from values, with both logs on and old paths, without the sheet
    // around it.
    CConfigMeas page(values, 0);
    page.show();
    const QDir here = QDir::current();
    // kept.mlg and kept.wlg exist before browsing, so choosing them takes the path with no
    // question.
    std::ofstream("kept.mlg") << "<  date and time  >\n";
    std::ofstream("kept.wlg") << "\n";

    struct Case {
        QPushButton* browse;
        QLineEdit* edit;
        QLineEdit* other;
        QString filter;
        QString suffix;
        QString old;
    };
    const Case cases[] = {
        {page.MeasurementBrowse(), page.MeasurementLogEdit(), page.WaveformLogEdit(), "Measurement Logs (*.mlg)", "mlg",
         "old.mlg"},
        {page.WaveformBrowse(), page.WaveformLogEdit(), page.MeasurementLogEdit(), "Waveform Logs (*.wlg)", "wlg",
         "old.wlg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix.toStdString());
        // The other field's text is saved to show later that browsing for one log never touches
        // the other.
        const QString otherPath = c.other->text();
        // A new file is asked about; No keeps the old path.
        FileDialogSeen seen;
        const bool modified = page.IsModified();
        m_prompt.Clear();
        m_prompt.QueueAnswer(PromptAnswer::No);
        // "run1" is typed without an extension. The question names run1.mlg or run1.wlg, with the
        // suffix added and the path made absolute.
        AnswerNextFileDialog(seen, "run1");
        QTest::mouseClick(c.browse, Qt::LeftButton);
        EXPECT_EQ(c.edit->text(), c.old);
        // No leaves the modified flag as it was, as well as the path.
        EXPECT_EQ(page.IsModified(), modified);
        const std::string question =
            "The log file does not exist yet:\n" + here.absoluteFilePath("run1." + c.suffix).toStdString() + "\nCreate it?";
        ASSERT_EQ(m_prompt.Messages().size(), 1u);
        EXPECT_EQ(m_prompt.Messages()[0].text, question);
        EXPECT_EQ(m_prompt.Messages()[0].buttons, PromptButtons::YesNo);

        // Yes takes it, the log's extension added to a name typed without.
        m_prompt.Clear();
        m_prompt.QueueAnswer(PromptAnswer::Yes);
        AnswerNextFileDialog(seen, "run1");
        QTest::mouseClick(c.browse, Qt::LeftButton);
        EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{question});
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.title, "Specify Measurement Logging File");
        EXPECT_EQ(seen.filters, QStringList{c.filter});
        EXPECT_EQ(seen.suffix, c.suffix);
        EXPECT_EQ(seen.mode, QFileDialog::AcceptSave);
        // The page asks its own question about new files, so the dialog's overwrite confirmation
        // is off.
        EXPECT_TRUE(seen.options.testFlag(QFileDialog::DontConfirmOverwrite));
        EXPECT_FALSE(seen.options.testFlag(QFileDialog::ReadOnly));
        // The dialog opens on the field's current file, made absolute against the working folder.
        EXPECT_EQ(seen.selected, QStringList{here.absoluteFilePath(c.old)});
        EXPECT_EQ(c.edit->text(), here.absoluteFilePath("run1." + c.suffix));
        EXPECT_TRUE(page.IsModified());

        // Cancel keeps the path; an existing log is taken without a question
        // (it is appended to); the other log's field never changes.
        m_prompt.Clear();
        AnswerNextFileDialog(seen, "");
        QTest::mouseClick(c.browse, Qt::LeftButton);
        EXPECT_EQ(c.edit->text(), here.absoluteFilePath("run1." + c.suffix));
        AnswerNextFileDialog(seen, here.absoluteFilePath("kept." + c.suffix));
        QTest::mouseClick(c.browse, Qt::LeftButton);
        EXPECT_EQ(c.edit->text(), here.absoluteFilePath("kept." + c.suffix));
        EXPECT_EQ(c.other->text(), otherPath);
        EXPECT_TRUE(m_prompt.Messages().empty());
    }
    // The working directory stays where it was.
    EXPECT_EQ(QDir::current(), here);

    // A path longer than 255 characters is refused, not cut into another
    // file's name.
    const QString longName = here.absoluteFilePath(QString(250, 'x') + ".mlg");
    FileDialogSeen seen;
    AnswerNextFileDialog(seen, longName);
    QTest::mouseClick(page.MeasurementBrowse(), Qt::LeftButton);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(page.MeasurementLogEdit()->text(), here.absoluteFilePath("kept.mlg"));
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{"The path of the log file is longer than 255 characters:\n" +
                                                         longName.toStdString() + "\nPlease choose a shorter one."});
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false);
}

TEST_F(MeasurementConfig, TheMainViewWritesBothLogsAfterEachMeasurement)
{
    // The fake clock and the memory profile keep time and stored settings inside the test.
    // ACSRC_DATA_DIR points the program at the build's data folder.
    FakeClock clock;
    ScopedService<Clock> clockScope(clock);
    MemoryProfile profile;
    ScopedService<Profile> profileScope(profile);
    ScopedEnvironment dataDir("ACSRC_DATA_DIR", ACSRC_BUILD_DATA_DIR);
    CKestrixDoc doc(&MakeInstrument);
    doc.NewDocument(true, nullptr);
    doc.Instrument().Open();
    doc.Settings().mainMeasurementMask = MM_VOLT_AC | MM_VOLT_WAVEFORM | MM_CURR_WAVEFORM;
    // Both logs are opened on the document before the view exists, so each measurement the view
    // takes is written to them.
    doc.ConfigureMeasurementLog(true, "view.mlg");
    doc.ConfigureWaveformLog(true, "view.wlg");
    CACsrcView view(doc);
    view.resize(1000, 600);
    view.show();
    view.OnInitialUpdate(); // measures once in simulated operation
    view.OnMeasure();
    ASSERT_TRUE(m_prompt.Messages().empty()) << m_prompt.Texts().front();

    std::ifstream meas("view.mlg");
    std::vector<std::string> lines;
    for (std::string line; std::getline(meas, line);)
        lines.push_back(line);
    // The three lines are a header plus one row each for the measurements taken by OnInitialUpdate
    // and OnMeasure.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("<  date and time  >,<VoltageDc->", 0), 0u);
    // The first 19 characters are the date-and-time column, as wide as its header "<  date and
    // time  >". The 26 after it hold an empty DC voltage column and then the AC voltage, 120 in
    // simulated operation.
    EXPECT_EQ(lines[1].substr(19, 26), ",            ,         120");

    std::ifstream wave("view.wlg");
    std::vector<std::string> waveLines;
    for (std::string line; std::getline(wave, line);)
        waveLines.push_back(line);
    const size_t rows = static_cast<size_t>(view.ChartA().GetCount());
    // Each of the two measurements writes 10 lines before its rows, one line per chart point and
    // one more line. With N points that makes 2 × (N + 11) lines. Index 9 is the column header of
    // the first block and index 3 its phase count.
    ASSERT_EQ(waveLines.size(), 2 * (10 + rows + 1));
    EXPECT_EQ(waveLines[9], "< Time  >,<Voltage>,<Current>");
    EXPECT_EQ(waveLines[3], " Waveform Phase(s) Displayed: 1");
}

} // namespace
