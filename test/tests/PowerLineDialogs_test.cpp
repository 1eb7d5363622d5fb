// The four builder dialogs and their Tests menu commands in the running
// program: fields, ranges, spins and remembered values; the questions; the
// generated list arriving in the transient editor; and the file acsrc-cli
// build writes being the one the editor saves.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QPixmap>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSettings>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>

#include "CliRun.h"
#include "GuiTestApplication.h"
#include "RecordingCommandLog.h"
#include "ScopedWorkingDirectory.h"
#include "ScriptedPrompt.h"
#include "app/AcSrcApp.h"
#include "app/MainFrame.h"
#include "app/PowerLineCommands.h"
#include "platform/Profile.h"
#include "platform/SharedLibrary.h"
#include "tests/DropoutDlg.h"
#include "tests/InrushDlg.h"
#include "tests/RingGeneratorDlg.h"
#include "tests/SurgeSagDlg.h"
#include "transient/TransientEditorDlg.h"
#include "ui/controls/NumericSpin.h"
#include "ui/mainview/AcsrcView.h"
#include "ui/mainview/MeasurementModel.h"
#include "ui/platform/QtProfile.h"
#include "TestBuildPaths.h"

namespace {

using P = TransientParam;

// Puts the text into the field's edit directly; nothing is checked until the dialog's accept runs,
// which is what lets a test type an out-of-range value and then press OK.
void Type(const BuilderField& field, const char* text) { field.edit->setText(QString::fromLatin1(text)); }
std::string Shown(const BuilderField& field) { return field.edit->text().toStdString(); }

// Each test gets a fresh in-memory profile installed as the Profile service and a scripted prompt
// that records message texts; m_profile is declared before m_profileScope because the scope refers
// to it.
class BuilderDialogs : public testing::Test {
protected:
    BuilderDialogs() { GuiTestApplication(); }
    MemoryProfile m_profile;
    ScopedService<Profile> m_profileScope{m_profile};
    ScopedScriptedPrompt m_prompt;
};

// Values are remembered when OK is accepted, so the second dialog opens with what the first one
// took. The trigger is the exception: NONE was chosen, yet the reopened dialog has START checked.
// The stored voltage keeps a leading blank (" 17.25") while the field shows it trimmed.
TEST_F(BuilderDialogs, ReopenedDropoutShowsTheLastValuesAndStartOfDropout)
{
    {
        CDropoutDlg dialog;
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Configure Dropout Test");
        EXPECT_EQ(Shown(dialog.CyclesField()), "1");
        EXPECT_EQ(Shown(dialog.VoltageField()), "0");
        EXPECT_EQ(Shown(dialog.PhaseField()), "90");
        Type(dialog.CyclesField(), "3");
        Type(dialog.VoltageField(), "17.25");
        Type(dialog.PhaseField(), "45");
        dialog.TriggerButton(DROPOUT_TRIGGER_NONE)->setChecked(true);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Params().trigger, DROPOUT_TRIGGER_NONE);
    }
    EXPECT_EQ(m_profile.GetString("Dropout", "Voltage", ""), " 17.25");
    CDropoutDlg again;
    EXPECT_EQ(Shown(again.CyclesField()), "3");
    EXPECT_EQ(Shown(again.VoltageField()), "17.25");
    EXPECT_EQ(Shown(again.PhaseField()), "45");
    EXPECT_TRUE(again.TriggerButton(DROPOUT_TRIGGER_START)->isChecked());
    EXPECT_EQ(again.TriggerButton(DROPOUT_TRIGGER_START)->text().toStdString(), "Start of dropout");
    // The label is compared exactly, spacing included.
    EXPECT_EQ(again.TriggerButton(DROPOUT_TRIGGER_END)->text().toStdString(), "End of  Dropout");
}

// OK with a field out of range: the range message, the dialog stays open
// and nothing is remembered.
TEST_F(BuilderDialogs, OutOfRangeFieldKeepsTheDialogOpen)
{
    // Each case builds one dialog with new, types one value just outside its range, and names the
    // message OK must show.
    struct Case {
        const char* name;
        std::function<void(QDialog*&)> make;
        const char* message;
    };
    // Typed pointers let each lambda reach its own dialog's fields; the QDialog pointer handed
    // back is what the loop shows, accepts and deletes.
    CSurgeSagDlg* surge = nullptr;
    CRingGeneratorDlg* ring = nullptr;
    CInrushDlg* inrush = nullptr;
    const Case cases[] = {
        {"surge voltage", [&](QDialog*& d) { d = surge = new CSurgeSagDlg; Type(surge->VoltageField(), "425.5"); },
         "Please enter a number between 0 and 425."},
        {"surge T3", [&](QDialog*& d) { d = surge = new CSurgeSagDlg; Type(surge->T3Field(), "-1"); },
         "Please enter a number between 0 and 2000000000."},
        {"ring frequency", [&](QDialog*& d) { d = ring = new CRingGeneratorDlg; Type(ring->FrequencyField(), "0"); },
         "Please enter a number between 1e-05 and 1000."},
        {"ring on time", [&](QDialog*& d) { d = ring = new CRingGeneratorDlg; Type(ring->OnTimeField(), "0.00005"); },
         "Please enter a number between 0.0001 and 2000000000."},
        {"inrush phase", [&](QDialog*& d) { d = inrush = new CInrushDlg; Type(inrush->PhaseField(), "400"); },
         "Please enter a number between 0 and 360."},
    };
    // show() comes first so isVisible() can prove that accept left the dialog open; the prompt is
    // cleared after each case so every comparison sees only that case's message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog* dialog = nullptr;
        c.make(dialog);
        dialog->show();
        dialog->accept();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{c.message});
        m_prompt.Clear();
        delete dialog;
    }
    // The "none" default tells a missing entry from a written one; SurgeSag is checked by its
    // Voltage key and the other two sections by Phase.
    for (const char* section : {"SurgeSag", "RingGen", "Inrush"})
        EXPECT_EQ(m_profile.GetString(section, section == std::string("SurgeSag") ? "Voltage" : "Phase", "none"),
                  "none");
}

TEST_F(BuilderDialogs, SpinsStepInTheirRanges)
{
    // The spin limits are not the limits OK checks: ring frequency spins up to 5000, yet OK
    // refuses anything above 1000.
    struct Expected {
        const char* name;
        const BuilderField* field;
        double minimum;
        double maximum;
        double step;
        int digits;
    };
    CSurgeSagDlg surge;
    CDropoutDlg dropout;
    CInrushDlg inrush;
    CRingGeneratorDlg ring;
    const Expected table[] = {
        {"surge voltage", &surge.VoltageField(), -1e37, 1e37, 0.01, 4},
        {"surge T2", &surge.T2Field(), -1e37, 1e37, 0.01, 4},
        {"dropout phase", &dropout.PhaseField(), 0, 360, 0.05, 4},
        {"dropout voltage", &dropout.VoltageField(), 0, 425, 0.25, 4},
        {"dropout cycles", &dropout.CyclesField(), 0, 200000, 0.25, 3},
        {"inrush phase", &inrush.PhaseField(), 0, 360, 0.5, 4},
        {"inrush voltage", &inrush.VoltageField(), 0, 300, 0.1, 4},
        {"ring voltage", &ring.RingVoltageField(), 0, 300, 0.01, 4},
        {"ring frequency", &ring.FrequencyField(), 0.00001, 5000, 0.01, 4},
        {"ring dc level", &ring.DcLevelField(), -1e37, 1e37, 0.01, 4},
        {"ring on time", &ring.OnTimeField(), 0, 2e9, 0.1, 4},
        {"ring off time", &ring.OffTimeField(), 0, 2e9, 0.1, 4},
    };
    // Every spin is bound to its own field's edit as buddy, and the limits, step and digits are
    // compared exactly.
    for (const Expected& e : table) {
        SCOPED_TRACE(e.name);
        const CNumericSpin& spin = *e.field->spin;
        EXPECT_EQ(spin.Buddy(), e.field->edit);
        EXPECT_EQ(spin.Minimum(), e.minimum);
        EXPECT_EQ(spin.Maximum(), e.maximum);
        EXPECT_EQ(spin.Step(), e.step);
        EXPECT_EQ(spin.Digits(), e.digits);
    }
    // The arrows step the field: 1 cycle up by 0.25 with three digits.
    dropout.CyclesField().spin->OnDeltaPos(-1);
    EXPECT_EQ(Shown(dropout.CyclesField()), "1.25");
    // Inrush phase 90 + 0.5 gives 90.5, which the field shows as "90.50".
    inrush.PhaseField().spin->OnDeltaPos(-1);
    EXPECT_EQ(Shown(inrush.PhaseField()), "90.50");
}

// The defaults shown are 80 V ring voltage and 0.01 on time; the typed frequency and off time are
// what OK stores.
TEST_F(BuilderDialogs, RingGeneratorRemembersWholeNumbersAndTimesInTheirFormats)
{
    CRingGeneratorDlg dialog;
    EXPECT_EQ(Shown(dialog.RingVoltageField()), "80");
    EXPECT_EQ(Shown(dialog.OnTimeField()), "0.01");
    Type(dialog.FrequencyField(), "16.7");
    Type(dialog.OffTimeField(), "2.5");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The list uses the typed value; the profile keeps the whole number.
    EXPECT_EQ(dialog.Params().frequency, 16.7);
    EXPECT_EQ(m_profile.GetString("RingGen", "Freq", ""), "16");
    // Times are padded to eight characters: "     2.5" and "    0.01", the untouched on time
    // included.
    EXPECT_EQ(m_profile.GetString("RingGen", "Toff", ""), "     2.5");
    EXPECT_EQ(m_profile.GetString("RingGen", "Ton", ""), "    0.01");
}

// Each dialog draws (its picture included); with ACSRC_BUILDER_SCREENSHOTS
// naming a folder the pictures are saved there for the manual.
TEST_F(BuilderDialogs, DialogsDraw)
{
    // The four dialogs live until the end of the test, so the pointers in the table stay valid
    // throughout the loop.
    CSurgeSagDlg surge;
    CDropoutDlg dropout;
    CInrushDlg inrush;
    CRingGeneratorDlg ring;
    const std::pair<QDialog*, const char*> dialogs[] = {
        {&surge, "surge-sag.png"}, {&dropout, "dropout.png"}, {&inrush, "inrush.png"}, {&ring, "ring-generator.png"}};
    // When the variable is unset, the pictures are checked but not written anywhere.
    const char* folder = std::getenv("ACSRC_BUILDER_SCREENSHOTS");
    for (const auto& [dialog, name] : dialogs) {
        // The dialog is shown before grab() so it has been laid out; a null image or one narrower
        // than 200 pixels fails for that dialog's name.
        dialog->show();
        const QImage image = dialog->grab().toImage();
        EXPECT_FALSE(image.isNull()) << name;
        EXPECT_GE(image.width(), 200) << name;
        if (folder) {
            EXPECT_TRUE(image.save(QString::fromLatin1(folder) + QLatin1Char('/') + QLatin1String(name))) << name;
        }
    }
}

// ---- the commands in the running program ----

class BuilderCommands : public testing::Test {
protected:
    // Every test here calls Start() itself, so a test can prepare the environment before the
    // program is built.
    BuilderCommands() { GuiTestApplication(); }

    // The QSettings path is set before the app is created, so the program's profile lands in this
    // test's folder.
    void Start()
    {
        // The program's profile in this test's folder.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(m_folder.Path()));
        // The app is created before the prompt scope is emplaced, and that scope is reset before
        // the app in the destructor.
        m_app = std::make_unique<CAcSrcApp>();
        // The test answers the message boxes, not the program's own boxes.
        m_promptOverApp.emplace(m_prompt);
        m_app->InitInstance({});
        // The command handler is found as a child of the main frame; tests then call its On...
        // slots directly instead of going through the menu.
        m_commands = m_app->MainFrame().findChild<CPowerLineCommands*>();
        ASSERT_NE(m_commands, nullptr);
    }
    // The editor's chooser is swapped for one that returns an empty path, so no chooser lambda
    // holding references to a finished test's locals can run while the app shuts down.
    ~BuilderCommands() override
    {
        if (m_app && m_app->TransientEditor())
            m_app->TransientEditor()->SetFileChooser([](bool, const QString&) { return QString(); });
        m_promptOverApp.reset();
        m_app.reset();
    }
    // Answers the builder's dialog: fills it, then OK (or Cancel).
    template <class Dialog>
    void Answer(std::function<void(Dialog&)> fill, bool ok = true)
    {
        m_commands->SetDialogRunner([fill, ok](QDialog& shown) {
            auto* dialog = dynamic_cast<Dialog*>(&shown);
            EXPECT_NE(dialog, nullptr);
            if (!dialog)
                return false;
            fill(*dialog);
            if (!ok)
                return false;
            dialog->accept();
            return dialog->result() == QDialog::Accepted;
        });
    }
    // This is null until some command has opened the transient editor, which is how the tests tell
    // that nothing was built.
    CTransientEditorDlg* Editor() { return m_app->TransientEditor(); }
    // Reads one parameter of one row from the editor's current list.
    double Step(int row, P param) { return Editor()->List().GetStep(row)->GetValue(param); }

    // The working directory is this folder, so relative names such as "cli.tls" and "default.set"
    // resolve inside it; m_config is declared after m_folder because it uses its path.
    ScopedWorkingDirectory m_folder;
    ScopedEnvironment m_config{"XDG_CONFIG_HOME", m_folder.Path().c_str()};
    ScriptedPrompt m_prompt;
    std::unique_ptr<CAcSrcApp> m_app;
    // This is optional so it can be emplaced only after the app exists and reset before the app
    // goes.
    std::optional<ScopedService<Prompt>> m_promptOverApp;
    CPowerLineCommands* m_commands = nullptr;
};

// The menu is found by its object name. Separators are skipped, and each of the four texts must be
// present somewhere; order and any other entries are not checked.
TEST_F(BuilderCommands, TestsMenuHoldsTheFourBuilders)
{
    Start();
    QMenu* tests = m_app->MainFrame().menuBar()->findChild<QMenu*>(QStringLiteral("testsMenu"));
    ASSERT_NE(tests, nullptr);
    std::vector<std::string> texts;
    for (QAction* action : tests->actions())
        if (!action->isSeparator())
            texts.push_back(action->text().toStdString());
    for (const char* text : {"&Surge/Sag...", "&Dropout...", "&Inrush Current...", "&Ring Generator..."})
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
}

// The list is built around the view's present voltage v and frequency f. For example, at 120 V and
// 60 Hz the durations are 0.0333, 3.2 and 3.0333 s; the ramps into and out of 60 V take T1 = T3 =
// 0.2 s, giving 60 / 0.2 = 300 V/s.
TEST_F(BuilderCommands, SurgeSagListArrivesInTheEditor)
{
    Start();
    const double v = m_app->View().Values().voltage;
    const double f = m_app->View().Values().frequency;
    ASSERT_GT(v, 1);
    ASSERT_GT(f, 0);
    Answer<CSurgeSagDlg>([](CSurgeSagDlg& d) {
        Type(d.VoltageField(), "60");
        Type(d.T1Field(), "0.2");
        Type(d.T2Field(), "3");
        Type(d.T3Field(), "0.2");
    });
    m_commands->OnSurgeSag();
    // With a valid voltage, no question or message is shown.
    EXPECT_TRUE(m_prompt.Texts().empty());
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(Editor()->isVisible());
    ASSERT_EQ(Editor()->List().GetStepCount(), 3);
    const double volts[] = {v, 60, v};
    const double durations[] = {2 / f, 3.2, 2 / f + 3};
    const double slews[] = {9.9e37, std::fabs(v - 60) / 0.2, std::fabs(v - 60) / 0.2};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(Step(i, P::Voltage), volts[i]) << i;
        EXPECT_NEAR(Step(i, P::Duration), durations[i], 1e-12) << i;
        EXPECT_DOUBLE_EQ(Step(i, P::VoltageSlew), slews[i]) << i;
    }
    EXPECT_TRUE(Editor()->RunSettings().measurementEnabled);
    EXPECT_EQ(Editor()->RunSettings().measurementStep, 2);
    // The generated list is not yet saved, so the editor marks it changed.
    EXPECT_TRUE(Editor()->IsChanged());

    // The file acsrc-cli build writes for the same source is the one the
    // editor saves, byte for byte, and the editor opens it.
    const std::string saved = (m_folder.Path() / "editor.tls").string();
    // The chooser supplies the path in place of a file dialog; OnSaveAs writes the list there.
    Editor()->SetFileChooser([&](bool, const QString&) { return QString::fromStdString(saved); });
    Editor()->OnSaveAs();
    // Passing v and f as --at makes the tool build from the same source values the program used;
    // the other values come from the profile the dialog has just written.
    const std::string at = std::to_string(v) + "," + std::to_string(f);
    const CliRun built = RunTool({"--simulator", "build", "surge-sag", "--at", at, "--out", "cli.tls"});
    ASSERT_EQ(built.exit, 0) << built.err;
    // This reads the whole file as bytes; a missing file gives an empty vector, so the comparison
    // below fails instead of crashing.
    const auto bytes = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(bytes(saved), bytes("cli.tls"));

    // The editor is cleared first, so the three steps found afterwards can only have come from
    // cli.tls.
    Editor()->OnNew();
    const std::string cli = (m_folder.Path() / "cli.tls").string();
    Editor()->SetFileChooser([&](bool, const QString&) { return QString::fromStdString(cli); });
    Editor()->OnOpen();
    EXPECT_EQ(Editor()->FilePath(), cli);
    ASSERT_EQ(Editor()->List().GetStepCount(), 3);
    EXPECT_DOUBLE_EQ(Step(1, P::Voltage), 60);
    EXPECT_EQ(Editor()->RunSettings().measurementStep, 2);
}

// The trigger selects the measurement: NONE turns it off and leaves step 1, END measures step 3,
// and START measures step 2. The step durations do not depend on it; at 60 Hz they are 2.5 / 60 =
// 41.7 ms and 2 / 60 = 33.3 ms.
TEST_F(BuilderCommands, DropoutTriggerChoosesTheMeasurementAndTheDisplay)
{
    Start();
    const double f = m_app->View().Values().frequency;
    struct Case {
        int trigger;
        bool measured;
        int step;
    };
    for (const Case& c : {Case{DROPOUT_TRIGGER_NONE, false, 1}, Case{DROPOUT_TRIGGER_END, true, 3},
                          Case{DROPOUT_TRIGGER_START, true, 2}}) {
        SCOPED_TRACE(c.trigger);
        // The mask is reset at the start of each case because a measured case replaces it with
        // voltage and current waveforms plus voltage AC.
        const int before = MM_VOLT_HARMONICS | MM_VOLT_WAVEFORM | MM_VOLT_AC;
        m_app->Document().Settings().mainMeasurementMask = before;
        Answer<CDropoutDlg>([&](CDropoutDlg& d) {
            Type(d.CyclesField(), "2");
            Type(d.PhaseField(), "180");
            d.TriggerButton(c.trigger)->setChecked(true);
        });
        m_commands->OnDropout();
        ASSERT_NE(Editor(), nullptr);
        EXPECT_EQ(Editor()->RunSettings().measurementEnabled, c.measured);
        EXPECT_EQ(Editor()->RunSettings().measurementStep, c.step);
        EXPECT_NEAR(Step(0, P::Duration), 2.5 / f, 1e-12);
        EXPECT_NEAR(Step(1, P::Duration), 2 / f, 1e-12);
        EXPECT_EQ(m_app->Document().Settings().mainMeasurementMask,
                  c.measured ? (MM_VOLT_WAVEFORM | MM_CURR_WAVEFORM | MM_VOLT_AC) : before);
    }
}

TEST_F(BuilderCommands, CancelledOrRefusedBuildsNothing)
{
    Start();
    // The dialog is cancelled, so neither an editor nor a message appears.
    Answer<CSurgeSagDlg>([](CSurgeSagDlg& d) { Type(d.VoltageField(), "80"); }, false);
    m_commands->OnSurgeSag();
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_TRUE(m_prompt.Texts().empty());

    // Below 1 V the question comes; No ends the command.
    m_app->Document().Instrument().SetVoltage(0.5);
    // The view reads the new voltage only after the views are updated; the ASSERT confirms it sees
    // 0.5 V before the command runs.
    m_app->Document().UpdateAllViews(42);
    ASSERT_EQ(m_app->View().Values().voltage, 0.5);
    Answer<CDropoutDlg>([](CDropoutDlg&) {});
    // The queued No is the answer to the below-1 V question, and the command then stops without
    // opening the editor.
    m_prompt.QueueAnswer(PromptAnswer::No);
    m_commands->OnDropout();
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(m_prompt.Texts(),
              std::vector<std::string>{"The Output Voltage is set below 1V. The output voltage should be set to the "
                                       "nominal voltage needed for this test.\n Do you want to continue?"});
}

// The advice is a message only, with no answer queued, and the list is still built: 0 V, then
// 115.8 V for 3 s, measured at step 2. The measurement mask is replaced, so the current harmonics
// and THD set before are not part of it afterwards.
TEST_F(BuilderCommands, InrushAt120VoltsAdvisesAndStillBuilds)
{
    Start();
    m_app->Document().Instrument().SetVoltage(120);
    m_app->Document().UpdateAllViews(42);
    ASSERT_EQ(m_app->View().Values().voltage, 120);
    m_app->Document().Settings().mainMeasurementMask = MM_CURR_HARMONICS | MM_CURR_THD | MM_VOLT_AC;
    Answer<CInrushDlg>([](CInrushDlg& d) {
        Type(d.VoltageField(), "115.8");
        Type(d.PhaseField(), "90");
    });
    m_commands->OnInrush();
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{"The output voltage should be set to zero with the output "
                                                         "turned ON before this test is run."});
    ASSERT_NE(Editor(), nullptr);
    ASSERT_EQ(Editor()->List().GetStepCount(), 2);
    EXPECT_DOUBLE_EQ(Step(0, P::Voltage), 0);
    EXPECT_DOUBLE_EQ(Step(1, P::Voltage), 115.8);
    EXPECT_DOUBLE_EQ(Step(1, P::Duration), 3);
    EXPECT_EQ(Editor()->RunSettings().measurementStep, 2);
    EXPECT_EQ(m_app->Document().Settings().mainMeasurementMask,
              MM_VOLT_WAVEFORM | MM_CURR_WAVEFORM | MM_CURR_PEAK | MM_VOLT_AC);
    // The program's own profile holds the whole number; the command-line
    // tool reads the same entry.
    EXPECT_EQ(QtProfile().GetString("Inrush", "Voltage", ""), "115");
}

// The profile entries the program writes are the ones acsrc-cli reads,
// blanks of "%6.6g" included.
TEST_F(BuilderCommands, CommandLineToolReadsTheProgramsProfile)
{
    Start();
    Answer<CSurgeSagDlg>([](CSurgeSagDlg& d) {
        Type(d.VoltageField(), "75");
        Type(d.T2Field(), "1.25");
    });
    m_commands->OnSurgeSag();
    ASSERT_NE(Editor(), nullptr);
    // The program writes its profile out from the event loop.
    QCoreApplication::processEvents();
    const CliRun built = RunTool({"--simulator", "build", "surge-sag", "--at", "120,60", "--out", "p.tls"});
    ASSERT_EQ(built.exit, 0) << built.err;
    // "show" prints the list as JSON, which is read here step by step.
    const CliRun shown = RunTool({"show", "p.tls"});
    const nlohmann::json file = nlohmann::json::parse(shown.out);
    EXPECT_DOUBLE_EQ(file["steps"][1]["voltage"].get<double>(), 75);
    EXPECT_NEAR(file["steps"][1]["duration"].get<double>(), 1.45, 1e-12);
}

// ---- the ring generator on an emulated source behind the fake GPIB library ----

class RingOnEmulatedSource : public BuilderCommands {
protected:
    // The program is pointed at the fake vendor library through the environment, while the test
    // also loads the library itself so it can place the model at interface zqib7, address 5. A
    // default.set naming that interface and address, with simulation off, is saved in the working
    // folder, so the program started by Start() talks to the emulated source.
    void StartLive(const char* model)
    {
        ::setenv("ACSRC_VENDOR_LIBRARY", ACSRC_FAKE_GPIB_VENDOR, 1);
        std::string error;
        m_library.Load(ACSRC_FAKE_GPIB_VENDOR, error);
        m_library.Entry<int (*)(const char*)>("fakegpib_configure")((std::string("zqib7,5=") + model).c_str());
        {
            CKestrixDoc saved([](bool) {
                auto source = std::make_unique<CACPowerSource>();
                source->Session().SetInterface("zqib7", VendorGpib);
                source->Session().SetAddress(5);
                return source;
            });
            saved.Settings().simulated = 0;
            ASSERT_TRUE(saved.SaveFile("default.set"));
        }
        Start();
        ASSERT_FALSE(m_app->Document().IsSimulated());
    }
    ~RingOnEmulatedSource() override { ::unsetenv("ACSRC_VENDOR_LIBRARY"); }
    SharedLibrary m_library;
};

// The 5207 has no DC output, so the question comes on every run. No builds nothing; after Clear(),
// Yes asks the same question once more and then builds the list.
TEST_F(RingOnEmulatedSource, WithoutDcOffsetNoBuildsNothingAndYesBuildsTheList)
{
    StartLive("5207");
    Answer<CRingGeneratorDlg>([](CRingGeneratorDlg&) {});
    m_prompt.QueueAnswer(PromptAnswer::No);
    m_commands->OnRingGenerator();
    EXPECT_EQ(Editor(), nullptr);
    const std::vector<std::string> asked{"This test requires an AC Source that has DC offset capability.  The "
                                         "connected source does not have DC output.\nDo you want to continue?"};
    EXPECT_EQ(m_prompt.Texts(), asked);

    m_prompt.Clear();
    m_prompt.QueueAnswer(PromptAnswer::Yes);
    m_commands->OnRingGenerator();
    EXPECT_EQ(m_prompt.Texts(), asked);
    ASSERT_NE(Editor(), nullptr);
    ASSERT_EQ(Editor()->List().GetStepCount(), 2);
    EXPECT_DOUBLE_EQ(Step(0, P::Voltage), 0);
    EXPECT_DOUBLE_EQ(Step(0, P::Duration), 0.01);
    EXPECT_DOUBLE_EQ(Step(1, P::Voltage), 80);
    // The editor keeps the list within the source's limits: this model
    // plays 45 Hz at the lowest.
    EXPECT_DOUBLE_EQ(Step(1, P::Frequency), 45);
    EXPECT_EQ(Editor()->RunSettings().measurementStep, 1);
}

// The source is made AC-coupled first, so the command has to ask about the coupling and switch it
// before it builds anything.
TEST_F(RingOnEmulatedSource, AcCoupledSourceIsSwitchedToAcDcOnYes)
{
    StartLive("5203B");
    CACPowerSource& source = m_app->Document().Instrument();
    source.SetDcCoupling(false);
    ASSERT_FALSE(source.IsDcCoupled());
    Answer<CRingGeneratorDlg>([](CRingGeneratorDlg& d) { Type(d.DcLevelField(), "52"); });
    m_prompt.QueueAnswer(PromptAnswer::Yes);
    // The log records only the commands sent after this point, so index 0 is the command's own
    // first query.
    RecordingCommandLog log;
    m_commands->OnRingGenerator();
    // The coupling is asked and switched before the editor reads the
    // source; the acquisition timebase is sent again at the end.
    ASSERT_GE(log.Sent().size(), 3u);
    EXPECT_EQ(log.Sent()[0], "outp:coup?");
    EXPECT_EQ(log.Sent()[1], "Outp:Coup dc");
    // rfind with position 0 only checks whether the last command starts with "Sens:Swe:Tint ".
    EXPECT_EQ(log.Sent().back().rfind("Sens:Swe:Tint ", 0), 0u) << log.Sent().back();
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{"The AC Source is in AC only output mode. For this test to "
                                                         "operate correctly the source  must be configured for  "
                                                         "AC+DC operation. Would you like to switch to AC+DC mode? "});
    EXPECT_TRUE(source.IsDcCoupled());
    ASSERT_NE(Editor(), nullptr);
    // The typed DC level of 52 is carried into both steps; step 1's DC offset slew is the same
    // 9.9e37 used for unramped steps in the surge list.
    EXPECT_DOUBLE_EQ(Step(0, P::DcOffset), 52);
    EXPECT_DOUBLE_EQ(Step(1, P::DcOffset), 52);
    EXPECT_EQ(Step(1, P::DcOffsetSlew), 9.9e37);
}

} // namespace
