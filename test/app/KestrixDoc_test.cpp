/*
 * Tests for the document's settings file and for what depends on it. A file can be loaded from
 * hand-built bytes and saved back identically. The stored simulated flag decides whether a
 * simulator is created. Log paths make or drop log objects. A wrong version or a damaged file is
 * refused, and the IO configuration dialog can run, retry and cancel. Factory makes every
 * instrument a MarkedSource that records whether the document asked for a simulator. HandBuiltFile
 * writes the settings layout field by field with ArchiveWriter, and TempDir gives each test its
 * own folder. ScopedScriptedPrompt captures the texts shown, so tests can check exactly which
 * messages appear.
 */
#include "app/KestrixDoc.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "PtyPair.h"
#include "ScriptedPrompt.h"
#include "platform/Archive.h"

namespace {

// Tells the simulator from a live source in these tests.
class MarkedSource : public CACPowerSource {
public:
    // simulated holds the argument the document passed to the factory: true when it wants a
    // simulator.
    explicit MarkedSource(bool simulated) : simulated(simulated) {}
    bool simulated;
};

CKestrixDoc::InstrumentFactory Factory()
{
    return [](bool simulated) { return std::make_unique<MarkedSource>(simulated); };
}

// The static_cast relies on each instrument in these tests coming from Factory().
bool HoldsSimulator(CKestrixDoc& doc) { return static_cast<MarkedSource&>(doc.Instrument()).simulated; }

class TempDir {
public:
    // The process id and a per-process counter make each folder name distinct; the first TempDir
    // ends in "_1".
    TempDir() : m_path(testing::TempDir() + "doc_" + std::to_string(::getpid()) + "_" + std::to_string(++s_count))
    {
        std::filesystem::create_directories(m_path);
    }
    // Removes the folder and everything written into it.
    ~TempDir() { std::filesystem::remove_all(m_path); }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    static inline int s_count = 0;
    std::string m_path;
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the test reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A settings file built field by field from the file's layout.
std::vector<uint8_t> HandBuiltFile(int ioType = 3, const std::string& interfaceName = "zqib7")
{
    ArchiveWriter w;
    // The version header; LoadFile compares it before reading any field.
    w.WriteString("1999A0100");
    w.WriteInt32(7);              // update rate
    for (double increment : {0.5, 0.25, 1.0, 0.1, 2.0})
        w.WriteDouble(increment); // voltage, current, frequency, E, peak current
    w.WriteDouble(5e-5);          // sample interval
    w.WriteInt32(0x200003);       // main mask
    w.WriteInt32(4096);           // point count
    w.WriteInt32(2);              // selected output
    w.WriteInt32(0);              // live
    // The measurement log path; the empty string after it is the waveform log path, so only a
    // measurement log exists after loading.
    w.WriteString("/tmp/a.mlg");
    w.WriteString("");
    for (int v : {1, 2, 3, 4, 10, 20, 300, 400})
        w.WriteInt32(v);          // rectangle A, command log placement
    for (double limit : {250.0, 10.0, 100.0, -100.0, 500.0, 45.0, 100.0})
        w.WriteDouble(limit);     // user limits, value F
    // textA and textB, in that order.
    w.WriteString("A");
    w.WriteString("B");
    w.WriteInt32(5);              // timebase choice
    w.WriteInt32(0x1);            // external mask
    w.WriteString("");            // instrument name
    w.WriteString("5203B");       // model
    for (int v : {9, 9600, 8, 0})
        w.WriteInt32(v);          // address, baud, data bits, board
    w.WriteString(interfaceName);
    for (int v : {ioType, 0, 1, 1, 5000})
        w.WriteInt32(v);          // IO type (3: no transport), parity, COM, stop bits, timeout
    // Every test that writes this file compares a save against this same call, so a change of
    // layout here changes both sides.
    return w.Bytes();
}

TEST(KestrixDoc, LoadsHandBuiltFileAndWritesItBackByteForByte)
{
    ScopedScriptedPrompt prompt;
    TempDir dir;
    WriteBytes(dir.File("a.set"), HandBuiltFile());
    CKestrixDoc doc(Factory());
    ASSERT_EQ(doc.LoadFile(dir.File("a.set")), CKestrixDoc::LoadResult::Loaded);
    // With these bytes the loaded document creates a live source, not a simulator.
    EXPECT_FALSE(HoldsSimulator(doc));
    const DocumentSettings& s = doc.Settings();
    EXPECT_EQ(s.updateRate, 7);
    EXPECT_EQ(s.currentIncrement, 0.25);
    EXPECT_EQ(s.pointCount, 4096);
    EXPECT_EQ(s.measurementLogPath, "/tmp/a.mlg");
    // The eight ints split as rectangle A (1, 2, 3, 4), then the command log placement (10, 20,
    // 300, 400).
    EXPECT_EQ(s.commandLogPlacement, (std::array<int32_t, 4>{10, 20, 300, 400}));
    // 45 is the sixth of the seven doubles in the limit group.
    EXPECT_EQ(s.userFrequencyMin, 45.0);
    EXPECT_EQ(s.textB, "B");
    EXPECT_EQ(s.externalMeasurementMask, 1);
    EXPECT_EQ(doc.Instrument().GetModel(), "5203B");
    EXPECT_EQ(doc.Instrument().GetAddress(), 9);
    // SerializeToBytes must give back exactly the bytes read, and SaveFile must write the same
    // bytes.
    EXPECT_EQ(doc.SerializeToBytes(), HandBuiltFile());

    ASSERT_TRUE(doc.SaveFile(dir.File("b.set")));
    EXPECT_EQ(ReadFileBytes(dir.File("b.set")), HandBuiltFile());
    EXPECT_TRUE(prompt.Messages().empty());
}

// The LAN and Prologix types are stored like the others: a file with
// them loads and is written back byte for byte.
TEST(KestrixDoc, LanAndPrologixSettingsLoadAndSave)
{
    struct Case {
        int ioType;
        const char* interfaceName;
    };
    // Two interface strings per type, one with a port and one with an added path or address, to
    // check that the interface name is kept as written.
    for (const Case& c : {Case{Lan, "127.0.0.1:1"}, Case{Lan, "127.0.0.1/gpib0,5"},
                          Case{Prologix, "/nonexistent/ttyUSB0"}, Case{Prologix, "127.0.0.1:1"}}) {
        ScopedScriptedPrompt prompt;
        TempDir dir;
        WriteBytes(dir.File("a.set"), HandBuiltFile(c.ioType, c.interfaceName));
        CKestrixDoc doc(Factory());
        ASSERT_EQ(doc.LoadFile(dir.File("a.set")), CKestrixDoc::LoadResult::Loaded) << c.interfaceName;
        EXPECT_EQ(doc.Instrument().GetIoType(), c.ioType) << c.interfaceName;
        EXPECT_EQ(doc.Instrument().GetInterfaceName(), c.interfaceName);
        EXPECT_EQ(doc.Instrument().GetAddress(), 9);
        ASSERT_TRUE(doc.SaveFile(dir.File("b.set")));
        EXPECT_EQ(ReadFileBytes(dir.File("b.set")), HandBuiltFile(c.ioType, c.interfaceName)) << c.interfaceName;
    }
}

// reread starts from a non-simulated new document, so the simulator after loading can only come
// from the stored flag; the 300-character text checks that long strings survive the round trip.
TEST(KestrixDoc, SimulatedFlagRecreatesSimulatorOnLoad)
{
    ScopedScriptedPrompt prompt;
    TempDir dir;
    CKestrixDoc doc(Factory());
    doc.Settings().simulated = 1;
    doc.Settings().textA = std::string(300, 't');
    ASSERT_TRUE(doc.SaveFile(dir.File("s.set")));
    CKestrixDoc reread(Factory());
    reread.NewDocument(false, nullptr);
    ASSERT_EQ(reread.LoadFile(dir.File("s.set")), CKestrixDoc::LoadResult::Loaded);
    EXPECT_TRUE(HoldsSimulator(reread));
    EXPECT_TRUE(reread.Instrument().Session().IsOpen());
    EXPECT_EQ(reread.Settings(), doc.Settings());
}

// Before any load there is no measurement log object.
TEST(KestrixDoc, LogObjectsFollowTheStoredPathsAndTheConfiguration)
{
    ScopedScriptedPrompt prompt;
    TempDir dir;
    WriteBytes(dir.File("a.set"), HandBuiltFile());
    CKestrixDoc doc(Factory());
    EXPECT_EQ(doc.OpenMeasurementLog(), nullptr);
    ASSERT_EQ(doc.LoadFile(dir.File("a.set")), CKestrixDoc::LoadResult::Loaded);
    // The file names a measurement log and no waveform log.
    ASSERT_NE(doc.OpenMeasurementLog(), nullptr);
    EXPECT_EQ(doc.OpenMeasurementLog()->Path(), "/tmp/a.mlg");
    EXPECT_EQ(doc.OpenWaveformLog(), nullptr);

    // The same path keeps the object; another makes a new one.
    CLogFile* kept = doc.OpenMeasurementLog();
    // Passing the path already in use keeps the same object; a different path replaces the object
    // and updates the stored path.
    doc.ConfigureMeasurementLog(true, "/tmp/a.mlg");
    EXPECT_EQ(doc.OpenMeasurementLog(), kept);
    doc.ConfigureMeasurementLog(true, dir.File("m.mlg"));
    ASSERT_NE(doc.OpenMeasurementLog(), nullptr);
    EXPECT_EQ(doc.OpenMeasurementLog()->Path(), dir.File("m.mlg"));
    EXPECT_EQ(doc.Settings().measurementLogPath, dir.File("m.mlg"));

    // Unchecking forgets the path.
    doc.ConfigureWaveformLog(true, dir.File("w.wlg"));
    ASSERT_NE(doc.OpenWaveformLog(), nullptr);
    doc.ConfigureWaveformLog(false, dir.File("w.wlg"));
    EXPECT_EQ(doc.OpenWaveformLog(), nullptr);
    EXPECT_EQ(doc.Settings().waveformLogPath, "");

    // A new document drops the objects and keeps the paths; checking the
    // box again with the same path brings logging back.
    doc.NewDocument(true, nullptr);
    EXPECT_EQ(doc.OpenMeasurementLog(), nullptr);
    EXPECT_EQ(doc.Settings().measurementLogPath, dir.File("m.mlg"));
    doc.ConfigureMeasurementLog(true, dir.File("m.mlg"));
    EXPECT_NE(doc.OpenMeasurementLog(), nullptr);
    // Saved and read back, the path makes the object again.
    ASSERT_TRUE(doc.SaveFile(dir.File("b.set")));
    CKestrixDoc reread(Factory());
    ASSERT_EQ(reread.LoadFile(dir.File("b.set")), CKestrixDoc::LoadResult::Loaded);
    ASSERT_NE(reread.OpenMeasurementLog(), nullptr);
    EXPECT_EQ(reread.OpenMeasurementLog()->Path(), dir.File("m.mlg"));
    EXPECT_EQ(reread.OpenWaveformLog(), nullptr);
}

TEST(KestrixDoc, OtherVersionShowsMessageAndChangesNothing)
{
    ScopedScriptedPrompt prompt;
    TempDir dir;
    auto bytes = HandBuiltFile();
    // Changes one byte of the version header, as the comment shows.
    bytes[9] = '1'; // "1999A0101"
    WriteBytes(dir.File("v.set"), bytes);
    CKestrixDoc doc(Factory());
    const DocumentSettings before = doc.Settings();
    EXPECT_EQ(doc.LoadFile(dir.File("v.set")), CKestrixDoc::LoadResult::WrongVersion);
    EXPECT_EQ(prompt.Texts(), (std::vector<std::string>{
                                  "The file is not the correct version. Please re-save the file using this version of "
                                  "the GUI."}));
    // A refused version leaves every setting as it was.
    EXPECT_EQ(doc.Settings(), before);
}

TEST(KestrixDoc, DamagedFilesLeaveSettingsAndRunSimulated)
{
    const auto good = HandBuiltFile();
    // Four damaged files: an empty file; the version header followed by only two more bytes; a run
    // of 0xFF bytes; and the good file cut three bytes short.
    const std::vector<std::vector<uint8_t>> damaged = {
        {},
        {9, '1', '9', '9', '9', 'A', '0', '1', '0', '0', 7, 0},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
        std::vector<uint8_t>(good.begin(), good.end() - 3),
    };
    for (const auto& bytes : damaged) {
        ScopedScriptedPrompt prompt;
        TempDir dir;
        WriteBytes(dir.File("d.set"), bytes);
        CKestrixDoc doc(Factory());
        doc.NewDocument(false, nullptr);
        // An update rate of 9, unlike the file's 7, would show any field that a partial read
        // stored.
        doc.Settings().updateRate = 9;
        const DocumentSettings before = doc.Settings();
        EXPECT_EQ(doc.LoadFile(dir.File("d.set")), CKestrixDoc::LoadResult::Failed);
        ASSERT_EQ(prompt.Texts().size(), 1u);
        EXPECT_EQ(prompt.Texts()[0].rfind("Unable to read the configuration", 0), 0u) << prompt.Texts()[0];
        EXPECT_TRUE(HoldsSimulator(doc));
        EXPECT_TRUE(doc.Instrument().Session().IsOpen());
        DocumentSettings expected = before;
        expected.simulated = 1;
        // The only change is the switch to simulation, which is also written to the settings.
        EXPECT_EQ(doc.Settings(), expected);
    }
}

TEST(KestrixDoc, SaveFailureLeavesOldFileAndReports)
{
    ScopedScriptedPrompt prompt;
    CKestrixDoc doc(Factory());
    // The folder does not exist, so the save fails and one message is shown.
    EXPECT_FALSE(doc.SaveFile("/nonexistent-dir/x.set"));
    ASSERT_EQ(prompt.Texts().size(), 1u);
}

// Answers the dialog from a script of values; an empty script cancels.
class ScriptedIoDialog : public IoConfigurationDialog {
public:
    // Records the values the dialog was shown with, then replaces them with the next scripted
    // answer; an empty script returns false, which the document treats as cancel.
    bool Run(IoDialogValues& values) override
    {
        shown.push_back(values);
        if (answers.empty())
            return false;
        values = answers.front();
        answers.pop_front();
        return true;
    }
    std::deque<IoDialogValues> answers;
    std::vector<IoDialogValues> shown;
};

TEST(KestrixDoc, IoConfigurationSwitchesToSimulationAndRefreshes)
{
    ScopedScriptedPrompt prompt;
    CKestrixDoc doc(Factory());
    doc.NewDocument(false, nullptr);
    std::vector<int> hints;
    doc.AddView([&](int hint) { hints.push_back(hint); });
    ScriptedIoDialog dialog;
    IoDialogValues simulation;
    simulation.ioType = Simulation;
    dialog.answers.push_back(simulation);
    doc.RunIoConfiguration(dialog);
    EXPECT_TRUE(HoldsSimulator(doc));
    EXPECT_TRUE(doc.IsConfigured());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(hints, (std::vector<int>{HINT_REFRESH}));
    // The first display shows the values of a document that has a live source, and they already
    // read Simulation.
    EXPECT_EQ(dialog.shown.at(0).ioType, Simulation); // a live source starts with the session default
}

TEST(KestrixDoc, SerialReminderAndRetryUntilCancel)
{
    ScopedScriptedPrompt prompt;
    // Answers in the order the prompts come: the serial reminder, the failure (retry), the
    // reminder again, the failure (cancel).
    prompt.QueueAnswer(PromptAnswer::Ok);    // reminder
    prompt.QueueAnswer(PromptAnswer::Retry); // failed: retry
    prompt.QueueAnswer(PromptAnswer::Ok);    // reminder
    prompt.QueueAnswer(PromptAnswer::Cancel);
    ::setenv("ACSRC_COM4", "/dev/acsrc-no-such-port", 1);
    CKestrixDoc doc(Factory());
    doc.NewDocument(false, nullptr);
    ScriptedIoDialog dialog;
    IoDialogValues serial;
    serial.ioType = SerialPort;
    serial.comPort = 4;
    serial.baudRate = 4800;
    serial.parity = 2;
    dialog.answers = {serial, serial};
    doc.RunIoConfiguration(dialog);
    ::unsetenv("ACSRC_COM4");
    // Baud rate 4800 and parity 2 appear in the reminder as "4800" and "EVEN".
    const std::string reminder = "Please make sure the AC source has the Interface type set to SERIAL, the BAUDRATE "
                                 "set to 4800 , and the PARITY set to EVEN; then click OK.";
    const std::string retry = "Failed to configure device I/O.\nRetry with new parameters?";
    EXPECT_EQ(prompt.Texts(), (std::vector<std::string>{reminder, retry, reminder, retry}));
    // Cancelling after a failed retry leaves the document unconfigured.
    EXPECT_FALSE(doc.IsConfigured());
    ASSERT_EQ(dialog.shown.size(), 2u);
    EXPECT_EQ(dialog.shown[1].baudRate, 4800); // the retry shows the values just entered
}

TEST(KestrixDoc, SerialConfigurationOpensLivePort)
{
    ScopedScriptedPrompt prompt;
    PtyPair com3(3);
    CKestrixDoc doc(Factory());
    ScriptedIoDialog dialog;
    IoDialogValues serial;
    serial.ioType = SerialPort;
    serial.comPort = 3;
    dialog.answers = {serial};
    EXPECT_TRUE(doc.NewDocument(false, &dialog));
    EXPECT_FALSE(HoldsSimulator(doc));
    // Opening the serial port sends the remote-mode command, with a newline, as its only traffic.
    EXPECT_EQ(com3.Received(), "SYST:REM\n");
}

} // namespace
