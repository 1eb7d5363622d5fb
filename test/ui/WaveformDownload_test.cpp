// The download dialog and the editor's download against an emulated 5203B
// behind the fake GPIB library: the commands as the instrument received
// them, the name rules while typing, replacing, deleting, refusals, and the
// main view's shape list after a download.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <sstream>

#include "CliApp.h"
#include "EmuProcess.h"
#include "GuiTestApplication.h"
#include "ScopedWorkingDirectory.h"
#include "RecordingCommandLog.h"
#include "ScriptedPrompt.h"
#include "app/KestrixDoc.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/SharedLibrary.h"
#include "ui/mainview/AcsrcView.h"
#include "ui/mainview/ViewControls.h"
#include "waveform/WaveformDownloadDlg.h"
#include "waveform/WaveformEditorDlg.h"
#include "waveform/WaveformFile.h"
#include "waveform/WaveformShape.h"
#include "TestBuildPaths.h"

namespace {

// Suffix of the refusal for a typed name. The quoted text typed so far, up to and including the
// refused character, goes in front of it, so typing "AB-CD" gives "\"AB-\"" followed by this text.
constexpr const char* kBadName = " :Non-alphanumeric chars and initial digits not permitted.";
// Compared whole with the prompt, so the dialog's wording must match this string character for
// character.
constexpr const char* kDeleteActive =
    "Error: Can not delete the active waveform.\nThe waveform you have selected to delete is currenty in use. Select "
    "a different waveform from the main screen and try again.";

// The emulated source on the fake vendor GPIB library at zqib7, address 5.
class EmulatedSource {
public:
    // The variable is set before anything opens a session, so the program's GPIB layer uses the
    // fake library. This helper loads the same library and configures board zqib7, address 5, as a
    // 5203B, so Send reaches the instrument the program talks to and tests can read back what a
    // download stored.
    EmulatedSource()
    {
        ::setenv("ACSRC_VENDOR_LIBRARY", ACSRC_FAKE_GPIB_VENDOR, 1);
        std::string error;
        m_library.Load(ACSRC_FAKE_GPIB_VENDOR, error);
        m_library.Entry<int (*)(const char*)>("fakegpib_configure")("zqib7,5=5203B");
    }
    ~EmulatedSource() { ::unsetenv("ACSRC_VENDOR_LIBRARY"); }
    // A command straight to the instrument, past the program; its reply.
    std::string Send(const std::string& command)
    {
        // 64 KiB holds the longest reply read here, the 1024 points of "TRAC? HALF".
        std::vector<char> reply(1 << 16);
        const long count = m_library.Entry<long (*)(const char*, const char*, char*, unsigned long)>(
            "fakegpib_query")("zqib7,5", command.c_str(), reply.data(), reply.size());
        return std::string(reply.data(), static_cast<size_t>(std::max(count, 0L)));
    }

private:
    SharedLibrary m_library;
};

// One period over 1024 points, point i being sin(2πi/1024): point 256 is 1 and point 768 is -1.
std::vector<double> Sine()
{
    std::vector<double> points(1024);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = std::sin(6.283185307178 * static_cast<double>(i) / 1024);
    return points;
}

// Predicts the dialog's data command and also loads shapes straight into the emulator: "TRAC
// name", then ",%9.4g" per point, so 0.5 becomes a comma, six spaces and "0.5".
std::string DataCommand(const std::string& name, const std::vector<double>& values)
{
    std::string command = "TRAC " + name;
    for (double value : values)
        command += Format(",%9.4g", value);
    return command;
}

std::vector<std::string> ListTexts(const QListWidget* list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list->count(); ++i)
        texts.push_back(list->item(i)->text().toStdString());
    return texts;
}

class WaveformDownload : public testing::Test {
protected:
    // The factory gives a source on the VendorGpib interface zqib7, which the fake library serves;
    // the view gets its initial update so its shape combo is filled before a test acts.
    WaveformDownload()
    {
        GuiTestApplication();
        m_doc = std::make_unique<CKestrixDoc>([](bool) {
            auto source = std::make_unique<CACPowerSource>();
            source->Session().SetInterface("zqib7", VendorGpib);
            return source;
        });
        m_doc->Settings().simulated = 0;
        m_view = std::make_unique<CACsrcView>(*m_doc);
        m_view->show();
        m_view->OnInitialUpdate();
    }

    // The dialog reads the catalogue while it is built; clearing the log afterwards leaves only
    // the commands caused by the test's own clicks and typing.
    std::unique_ptr<CWaveformDownloadDlg> Open()
    {
        auto dialog = std::make_unique<CWaveformDownloadDlg>(m_doc->Instrument(), m_points.data(), 1024,
                                                             [this] { m_doc->UpdateAllViews(HINT_SHAPES); });
        m_log.Clear();
        return dialog;
    }
    // The combo keeps the catalogue's order, built-ins first, unlike the dialog's alphabetical
    // list.
    std::vector<std::string> ShapeChoices() const
    {
        auto* shapes = m_view->ControlAs<QComboBox>(IDC_SHAPE);
        std::vector<std::string> texts;
        for (int i = 0; i < shapes->count(); ++i)
            texts.push_back(shapes->itemText(i).toStdString());
        return texts;
    }
    // What the instrument holds, as its catalogue reply.
    std::string Catalogue() { return m_source.Send("TRAC:CAT?"); }

    // Declared first, so it is built, and the vendor variable set, before the constructor body
    // makes the document, and it is destroyed after the view and document.
    EmulatedSource m_source;
    FakeClock m_clock;
    // Sleeps() lists the pauses the program asked this clock for; tests read the 3000 ms pause
    // after a download or delete from it.
    ScopedService<Clock> m_clockScope{m_clock};
    ScopedScriptedPrompt m_prompt;
    RecordingCommandLog m_log;
    std::unique_ptr<CKestrixDoc> m_doc;
    std::unique_ptr<CACsrcView> m_view;
    std::vector<double> m_points = Sine();
};

TEST_F(WaveformDownload, NewNameIsDefinedThenSentAndTheMainViewOffersIt)
{
    auto dialog = Open();
    // A fresh emulator holds only the three built-in shapes; with the name field empty neither
    // button can be used.
    EXPECT_EQ(ListTexts(dialog->NameList()), (std::vector<std::string>{"CSINUSOID", "SINUSOID", "SQUARE"}));
    EXPECT_FALSE(dialog->OkButton()->isEnabled());
    EXPECT_FALSE(dialog->DeleteButton()->isEnabled());

    QTest::keyClicks(dialog->NameEdit(), "MyWave");
    EXPECT_EQ(dialog->OkButton()->text().toStdString(), "Add Waveform");
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    EXPECT_FALSE(dialog->DeleteButton()->isEnabled());
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);

    EXPECT_EQ(dialog->result(), 1);
    const std::vector<std::string>& sent = m_log.Sent();
    ASSERT_GE(sent.size(), 4u);
    // An add is a define, an error-queue read, the data, and another read; the name goes out in
    // the case it was typed.
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 4),
              (std::vector<std::string>{"TRAC:DEF MyWave", "SYST:ERR?", DataCommand("MyWave", m_points), "SYST:ERR?"}));
    EXPECT_EQ(m_clock.Sleeps(), std::vector<int>{3000});
    // HINT_SHAPES made the view read the catalogue again.
    EXPECT_EQ(ShapeChoices(), (std::vector<std::string>{"SINUSOID", "SQUARE", "CSINUSOID", "MYWAVE"}));
    // A download through the dialog alone shows no message.
    EXPECT_TRUE(m_prompt.Messages().empty());
}

TEST_F(WaveformDownload, LongNamesAreCutAndKnownNamesReplacedWithoutDefine)
{
    auto dialog = Open();
    // Fifteen characters are typed and twelve are sent: the define carries "ABCDEFGHIJKL".
    QTest::keyClicks(dialog->NameEdit(), "ABCDEFGHIJKLMNO");
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    EXPECT_EQ(m_log.Sent().front(), "TRAC:DEF ABCDEFGHIJKL");
    EXPECT_EQ(Catalogue(), "\"SINUSOID\",\"SQUARE\",\"CSINUSOID\",\"ABCDEFGHIJKL\"\n");

    // Typed in another case: "Replace Waveform".
    dialog = Open();
    // The name matches the stored one regardless of case, so no define is sent; the data command
    // carries the lower-case name as typed.
    QTest::keyClicks(dialog->NameEdit(), "abcdefghijkl");
    EXPECT_TRUE(dialog->IsReplacing());
    EXPECT_EQ(dialog->OkButton()->text().toStdString(), "Replace Waveform");
    EXPECT_TRUE(dialog->DeleteButton()->isEnabled());
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), 1);
    EXPECT_EQ(m_log.Sent()[0], DataCommand("abcdefghijkl", m_points));
    EXPECT_EQ(m_log.Sent()[1], "SYST:ERR?");

    // Chosen from the list: "Replace".
    dialog = Open();
    const auto found = dialog->NameList()->findItems(QStringLiteral("ABCDEFGHIJKL"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    dialog->NameList()->setCurrentItem(found[0]);
    // Choosing an item copies its name into the field and labels OK "Replace", not the "Replace
    // Waveform" of a typed name.
    EXPECT_EQ(dialog->NameEdit()->text().toStdString(), "ABCDEFGHIJKL");
    EXPECT_EQ(dialog->OkButton()->text().toStdString(), "Replace");
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    // The 18 characters are "TRAC " (5), the twelve-letter name (12) and the first comma (1).
    EXPECT_EQ(m_log.Sent()[0].substr(0, 18), "TRAC ABCDEFGHIJKL,");
    // rfind(prefix, 0) == 0 is a starts-with test: no command of this replace may be a define.
    for (const std::string& command : m_log.Sent())
        EXPECT_NE(command.rfind("TRAC:DEF", 0), 0u) << command;
    EXPECT_TRUE(m_prompt.Messages().empty());
}

TEST_F(WaveformDownload, TypedNamesAreCheckedCharacterByCharacter)
{
    struct Case {
        const char* typed;
        const char* message; // the text at the refused character, or none
        const char* kept;
        bool ok;
        bool remove;
        const char* okText;
    };
    // A leading digit, a hyphen or a space is refused as it is typed while later keys still go in,
    // so "AB-CD" keeps "ABCD". A built-in name in its stored case disables both buttons, while
    // "Square" enables both.
    const Case cases[] = {
        {"9", "\"9\"", "", false, false, "Add Waveform"},
        {"AB-CD", "\"AB-\"", "ABCD", true, false, "Add Waveform"},
        {"Wave 2", "\"Wave \"", "Wave2", true, false, "Add Waveform"},
        {"SINUSOID", nullptr, "SINUSOID", false, false, "Replace Waveform"},
        {"Square", nullptr, "Square", true, true, "Replace Waveform"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto dialog = Open();
        // Messages accumulate over the loop, so each case counts only those its own typing added.
        const size_t before = m_prompt.Messages().size();
        QTest::keyClicks(dialog->NameEdit(), c.typed);
        EXPECT_EQ(dialog->NameEdit()->text().toStdString(), c.kept);
        if (c.message) {
            ASSERT_EQ(m_prompt.Messages().size(), before + 1);
            EXPECT_EQ(m_prompt.Messages().back().text, std::string(c.message) + kBadName);
        } else {
            EXPECT_EQ(m_prompt.Messages().size(), before);
        }
        EXPECT_EQ(dialog->OkButton()->isEnabled(), c.ok);
        EXPECT_EQ(dialog->DeleteButton()->isEnabled(), c.remove);
        EXPECT_EQ(dialog->OkButton()->text().toStdString(), c.okText);
    }
    // A built-in shape chosen from the list enables neither button either.
    auto dialog = Open();
    dialog->NameList()->setCurrentItem(dialog->NameList()->findItems(QStringLiteral("SINUSOID"), Qt::MatchExactly)[0]);
    EXPECT_FALSE(dialog->OkButton()->isEnabled());
    EXPECT_FALSE(dialog->DeleteButton()->isEnabled());
    EXPECT_TRUE(m_log.Sent().empty());
}

TEST_F(WaveformDownload, DeleteRefusesTheActiveShapeAndRemovesOthers)
{
    // Written straight to the emulator before Open clears the log; FUNC ONE makes ONE the active
    // shape.
    m_source.Send("TRAC:DEF ONE");
    m_source.Send(DataCommand("ONE", m_points));
    m_source.Send("TRAC:DEF TWO");
    m_source.Send(DataCommand("TWO", m_points));
    m_source.Send("FUNC ONE");
    auto dialog = Open();
    ASSERT_EQ(dialog->NameList()->count(), 5);

    QTest::keyClicks(dialog->NameEdit(), "one");
    ASSERT_TRUE(dialog->DeleteButton()->isEnabled());
    QTest::mouseClick(dialog->DeleteButton(), Qt::LeftButton);
    // The dialog asked FUNC? and, finding the named shape active, sent no TRAC:DEL and took no
    // pause; lower-case "one" still counts as ONE.
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{kDeleteActive});
    EXPECT_EQ(m_log.Sent(), std::vector<std::string>{"FUNC?"});
    EXPECT_EQ(dialog->NameList()->count(), 5);
    EXPECT_TRUE(m_clock.Sleeps().empty());

    // Cleared first, since keyClicks appends to the text already there.
    dialog->NameEdit()->clear();
    QTest::keyClicks(dialog->NameEdit(), "TWO");
    m_log.Clear();
    QTest::mouseClick(dialog->DeleteButton(), Qt::LeftButton);
    // A delete asks for the active shape, deletes, reads the error queue and pauses 3000 ms; the
    // list then drops TWO and the main view's combo follows.
    EXPECT_EQ(std::vector<std::string>(m_log.Sent().begin(), m_log.Sent().begin() + 3),
              (std::vector<std::string>{"FUNC?", "TRAC:DEL TWO", "SYST:ERR?"}));
    EXPECT_EQ(ListTexts(dialog->NameList()), (std::vector<std::string>{"CSINUSOID", "ONE", "SINUSOID", "SQUARE"}));
    EXPECT_EQ(m_clock.Sleeps(), std::vector<int>{3000});
    EXPECT_EQ(ShapeChoices(), (std::vector<std::string>{"SINUSOID", "SQUARE", "CSINUSOID", "ONE"}));
    // The dialog stays open with the name, now a new one.
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_EQ(dialog->OkButton()->text().toStdString(), "Add Waveform");
    EXPECT_FALSE(dialog->DeleteButton()->isEnabled());
    EXPECT_EQ(m_prompt.Messages().size(), 1u);
}

TEST_F(WaveformDownload, RefusedDeleteIsReportedAndTheListStays)
{
    m_source.Send("TRAC:DEF GONE");
    // GONE, defined with no data, is in the list when the dialog opens: the three built-ins plus
    // GONE make the count of 4 below.
    auto dialog = Open();
    // Removed behind the dialog's back: the source refuses to delete it.
    m_source.Send("TRAC:DEL GONE");
    QTest::keyClicks(dialog->NameEdit(), "GONE");
    QTest::mouseClick(dialog->DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{"Error deleting user waveform from Source."});
    EXPECT_EQ(m_prompt.Messages()[0].icon, PromptIcon::Warning);
    EXPECT_EQ(dialog->NameList()->count(), 4);
    // The pause is taken even though the source refused the delete.
    EXPECT_EQ(m_clock.Sleeps(), std::vector<int>{3000});
}

TEST_F(WaveformDownload, CatalogueThatCannotBeReadLeavesTheListEmpty)
{
    CACPowerSource closed; // never opened: every query fails
    // The constructor reads the catalogue, so the failure is reported before any click.
    CWaveformDownloadDlg dialog(closed, m_points.data(), 1024, {});
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{"Error fetching waveform list from Source."});
    EXPECT_EQ(dialog.NameList()->count(), 0);
}

TEST_F(WaveformDownload, RefusedDefineEndsWithMinusTwoAndTheListStays)
{
    // The source holds at most 12 user waveforms.
    for (int i = 0; i < 12; ++i)
        m_source.Send(Format("TRAC:DEF W%d", i));
    const std::string before = Catalogue();
    auto dialog = Open();
    QTest::keyClicks(dialog->NameEdit(), "EXTRA");
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    // -2 is the refused define: the error queue is read twice, no data goes out and no pause is
    // taken.
    EXPECT_EQ(dialog->result(), -2);
    EXPECT_EQ(m_log.Sent(), (std::vector<std::string>{"TRAC:DEF EXTRA", "SYST:ERR?", "SYST:ERR?"}));
    EXPECT_EQ(Catalogue(), before);
    EXPECT_TRUE(m_clock.Sleeps().empty());
}

// Points the source refuses after the name was defined: the name is deleted
// again, so the source's catalogue is as before.
TEST_F(WaveformDownload, RefusedDataDeletesTheNameJustDefined)
{
    const std::string before = Catalogue();
    const struct {
        const char* name;
        double point;
    } cases[] = {{"BIG", 1e31}, {"SNAN", std::nan("")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_points[5] = c.point;
        auto dialog = Open();
        QTest::keyClicks(dialog->NameEdit(), c.name);
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        // -3 is refused data; the delete that follows brings the catalogue back to the snapshot.
        EXPECT_EQ(dialog->result(), -3);
        const std::string define = std::string("TRAC:DEF ") + c.name;
        const std::string remove = std::string("TRAC:DEL ") + c.name;
        // The queue is read until it is empty: twice after the refusal.
        EXPECT_EQ(m_log.Sent(), (std::vector<std::string>{define, "SYST:ERR?", DataCommand(c.name, m_points),
                                                          "SYST:ERR?", "SYST:ERR?", remove, "SYST:ERR?"}));
        EXPECT_EQ(Catalogue(), before);
    }
    EXPECT_TRUE(m_clock.Sleeps().empty());
}

// The editor's Download...: the displayed samples go out, the result is
// reported, and the harmonics display comes back.
TEST_F(WaveformDownload, EditorReportsTheResultAndKeepsItsDisplay)
{
    CWaveformEditorDlg editor(*m_doc);
    editor.DisplayHarmonicsRadio()->click();
    ASSERT_EQ(editor.Data().displayMode, WAVE_MODE_HARMONICS);
    editor.ScaleEdit()->setText(QStringLiteral("50"));
    // QLineEdit::setText clears the modified flag, so it is set again and editingFinished is
    // emitted, as leaving the field after typing would; the scale becomes 50 %.
    editor.ScaleEdit()->setModified(true);
    emit editor.ScaleEdit()->editingFinished();

    struct Run {
        const char* name;
        int userWaveformsBefore;
        const char* message;
    };
    const Run runs[] = {
        {"HALF", 0,
         "The waveform download was sucessfull.\nTo make this waveform the Active Waveshape, select it from the list "
         "of waveshapes on the main screen."},
        // The source's list is full.
        {"FULL", 12, "Error downloading the waveform to the source. "},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        // Counting from 1, FULL adds W1 to W11; with HALF from the first run that makes twelve
        // user shapes, so FULL is refused.
        for (int i = 1; i < run.userWaveformsBefore; ++i)
            m_source.Send(Format("TRAC:DEF W%d", i));
        const std::string before = Catalogue();
        // Queued before OnDownload, which blocks in the dialog's modal loop; the timer fires
        // inside that loop. ASSERT_NE here leaves only the lambda.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CWaveformDownloadDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            QTest::keyClicks(dialog->NameEdit(), run.name);
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        });
        const size_t shown = m_prompt.Messages().size();
        editor.OnDownload();
        ASSERT_EQ(m_prompt.Messages().size(), shown + 1);
        EXPECT_EQ(m_prompt.Messages().back().text, run.message);
        EXPECT_EQ(editor.Data().displayMode, WAVE_MODE_HARMONICS);
        EXPECT_TRUE(editor.DisplayHarmonicsRadio()->isChecked());
        // Only the refused run is compared, since HALF adds a name.
        if (run.userWaveformsBefore) {
            EXPECT_EQ(Catalogue(), before);
        }
    }
    // The sine at half scale, as the chart showed it.
    std::string stored = m_source.Send("TRAC? HALF");
    std::vector<double> values;
    for (const char* p = stored.c_str(); *p;) {
        char* end = nullptr;
        values.push_back(std::strtod(p, &end));
        // strtod stops at each comma; the loop steps past it, or ends by pointing p at an empty
        // literal.
        p = *end == ',' ? end + 1 : "";
    }
    ASSERT_EQ(values.size(), 1024u);
    // Every 64th point must be half the sine, with the 50 % scale applied, within the four
    // significant digits %9.4g sends.
    for (size_t i = 0; i < values.size(); i += 64)
        EXPECT_NEAR(values[i], 0.5 * Sine()[i], 1e-4) << i;
}

// acsrc-cli upload into acsrc-emu behind COM1, then the program's main view
// on the same source offers the new shape.
TEST(CliUploadToEmulator, MainViewOffersTheUploadedShape)
{
    GuiTestApplication();
    ScopedWorkingDirectory folder;
    FakeClock clock;
    ScopedService<Clock> clockScope(clock);
    ScopedScriptedPrompt prompt;
    // The emulator is started with --pty; its first output line names the terminal used as COM1.
    EmuProcess emu(ACSRC_EMU_PATH, {"--pty"});
    const std::string pty = emu.Line();
    ASSERT_EQ(pty.rfind("/dev/", 0), 0u) << pty;
    // The line's last character is dropped before the path goes into ACSRC_COM1; the CLI runs use
    // --com 1 and the document below uses port 1.
    ScopedEnvironment com1("ACSRC_COM1", pty.substr(0, pty.size() - 1).c_str());

    WaveformData data;
    GenerateShape(WaveShape::Triangle, ShapeForm::Samples, 0, data);
    ASSERT_EQ(CWaveformFile::Write("tri.wfm", data), 0);
    std::ostringstream out, err;
    ASSERT_EQ(RunCli({"--io", "serial", "--com", "1", "upload", "tri.wfm", "MYWAVE"}, out, err), CLI_OK) << err.str();
    // Reset so only the catalog run's output is compared.
    out.str("");
    ASSERT_EQ(RunCli({"--io", "serial", "--com", "1", "catalog"}, out, err), CLI_OK) << err.str();
    EXPECT_EQ(out.str(), "SINUSOID\nSQUARE\nCSINUSOID\nMYWAVE\n");

    // A serial source on port 1 at 9600, the port the CLI used, so the view's combo comes from the
    // same emulator.
    CKestrixDoc doc([](bool) {
        auto source = std::make_unique<CACPowerSource>();
        source->Session().SetInterface("", SerialPort);
        source->Session().SetPortSettings(1, 9600, 0, 0);
        return source;
    });
    doc.Settings().simulated = 0;
    CACsrcView view(doc);
    view.show();
    view.OnInitialUpdate();
    auto* shapes = view.ControlAs<QComboBox>(IDC_SHAPE);
    EXPECT_GE(shapes->findText(QStringLiteral("MYWAVE")), 0);
    // The streamed front() is evaluated only when the expectation fails, that is, when the list is
    // not empty.
    EXPECT_TRUE(prompt.Messages().empty()) << prompt.Texts().front();
}

} // namespace
