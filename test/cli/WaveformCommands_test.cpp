// acsrc-cli upload and delete-waveform: the commands in the simulated
// session's log, and the waveform store of acsrc-emu behind a serial port.
#include "CliRun.h"
#include <gtest/gtest.h>

#include <sstream>

#include "CliApp.h"
#include "EmuProcess.h"
#include "ScopedWorkingDirectory.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "waveform/WaveformFile.h"
#include "waveform/WaveformShape.h"
#include "TestBuildPaths.h"

namespace {

// A sine saved by the editor with the given modifiers.
WaveformData SineFile(const char* path, double scale = 100, double clip = 100)
{
    // Fills both the sample form and the harmonic form of a sine, then sets the modifiers. The
    // data is returned so the caller can compute what the upload should send, and a failed write
    // fails the calling test.
    WaveformData data;
    GenerateShape(WaveShape::Sine, ShapeForm::Samples, 0, data);
    GenerateShape(WaveShape::Sine, ShapeForm::Harmonics, 0, data);
    data.scale = scale;
    data.clipLevel = clip;
    EXPECT_EQ(CWaveformFile::Write(path, data), 0);
    return data;
}

// "TRAC NAME" and each value as ",%9.4g".
std::string DataCommand(const std::string& name, const std::vector<double>& values)
{
    // Builds the text the log shows for a data command: the name, then each value behind a comma,
    // so n values give n commas.
    std::string command = "TRAC " + name;
    for (double value : values)
        command += Format(",%9.4g", value);
    return command;
}

// Each test runs in its own working folder with a fake clock installed as the Clock service.
// m_clock is declared first because members are built in order and the scope is built from it.
class CliUploadSimulated : public testing::Test {
protected:
    ScopedWorkingDirectory m_folder;
    FakeClock m_clock;
    ScopedService<Clock> m_clockScope{m_clock};
};

TEST_F(CliUploadSimulated, LogShowsDefineThenTheDataWithScaleAndClipApplied)
{
    // Scale 200 and clip 50 are stored in the file, while the returned samples are the unmodified
    // sine.
    const WaveformData data = SineFile("half.wfm", 200, 50);
    const CliRun run = RunTool({"--io", "sim", "--log", "upload", "half.wfm", "MYWAVE"});
    EXPECT_EQ(run.exit, CLI_OK) << run.err;
    EXPECT_EQ(run.out, "added MYWAVE (1024 points)\n");

    // Scale 200 % and clip 50 %: a sine of peak 2 limited at +-1.
    std::vector<double> expected;
    // Each sample is doubled and limited to +-1. A sample of 0.7 becomes 1.4 and then 1.0; one of
    // -0.3 becomes -0.6.
    for (double sample : data.samples)
        expected.push_back(std::clamp(sample * 2, -1.0, 1.0));
    const std::vector<std::string> log = Lines(run.err);
    // Exactly five commands: the catalog query, the define for a name not yet stored, an error
    // check, the data and a second error check.
    ASSERT_EQ(log.size(), 5u) << run.err;
    EXPECT_EQ(log[0], "-> data:cat?");
    EXPECT_EQ(log[1], "-> TRAC:DEF MYWAVE");
    EXPECT_EQ(log[2], "-> SYST:ERR?");
    EXPECT_EQ(log[3], "-> " + DataCommand("MYWAVE", expected));
    EXPECT_EQ(log[4], "-> SYST:ERR?");
    // One comma per value, so the data command carries all 1024 points.
    EXPECT_EQ(std::count(log[3].begin(), log[3].end(), ','), 1024);
    // The fake clock records the pause instead of waiting; exactly one sleep, of 3000, is
    // expected.
    EXPECT_EQ(m_clock.Sleeps(), std::vector<int>{3000});
}

TEST_F(CliUploadSimulated, RefusedNamesAndFilesSendNothing)
{
    SineFile("sine.wfm");
    m_folder.WriteFile("bad.wfm", "not a waveform");
    struct Case {
        std::vector<std::string> operands;
        int exit;
        const char* err;
    };
    // Name cases fail as usage errors with an exact message. File cases fail with CLI_FAILURE and
    // a null err, so the loop checks only that nothing was sent; their texts are checked below.
    const Case cases[] = {
        {{"sine.wfm", "9LIVES"}, CLI_USAGE,
         "\"9LIVES\" :Non-alphanumeric chars and initial digits not permitted.\n"},
        {{"sine.wfm", "AB-C"}, CLI_USAGE, "\"AB-C\" :Non-alphanumeric chars and initial digits not permitted.\n"},
        {{"sine.wfm", "SINUSOID"}, CLI_USAGE,
         "\"SINUSOID\" is a built-in waveshape of the source and cannot be replaced.\n"},
        {{"sine.wfm", "square"}, CLI_USAGE,
         "\"square\" is a built-in waveshape of the source and cannot be replaced.\n"},
        {{"missing.wfm", "MYWAVE"}, CLI_FAILURE, nullptr},
        {{"bad.wfm", "MYWAVE"}, CLI_FAILURE, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operands[1] + " from " + c.operands[0]);
        std::vector<std::string> args{"--io", "sim", "--log", "upload"};
        args.insert(args.end(), c.operands.begin(), c.operands.end());
        const CliRun run = RunTool(args);
        EXPECT_EQ(run.exit, c.exit);
        EXPECT_EQ(run.out, "");
        if (c.err) {
            EXPECT_EQ(run.err, c.err);
        }
        // With --log on, the absence of any "-> " line means no command reached the session, not
        // even the catalog query.
        EXPECT_EQ(run.err.find("-> "), std::string::npos) << run.err;
    }
    // The file's own messages.
    EXPECT_EQ(Lines(RunTool({"--io", "sim", "upload", "missing.wfm", "MYWAVE"}).err)[0],
              "Error opening the file. Please check that the file is the proper type. ");
    EXPECT_EQ(Lines(RunTool({"--io", "sim", "upload", "bad.wfm", "MYWAVE"}).err)[0],
              "Error, the file does not contain valid Waveform data.");
}

// A name outside the source's syntax is a usage error that names it; nothing
// reaches the source (the emulator reset on "X;*RST").
TEST_F(CliUploadSimulated, NamesThatAreNoWaveformNamesExitTwoAndSendNothing)
{
    // Each expected message is the quoted name followed by this shared rule, so an empty name
    // yields two quotes and then the rule.
    const std::string rule = "\" is not a valid waveform name (a letter, then letters, digits or underscores, at most "
                             "12 characters).\n";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"delete-waveform", "X;*RST"}, "\"X;*RST" + rule},
        {{"delete-waveform", "ABCDEFGHIJKLM"}, "\"ABCDEFGHIJKLM" + rule},
        {{"delete-waveform", ""}, "\"" + rule},
        {{"set", "shape", "SINUSOID;:OUTP OFF"}, "set shape: \"SINUSOID;:OUTP OFF" + rule},
    };
    // A 13-character name is refused here, while upload stores a 15-character name as 12
    // characters, as the emulated test shows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args{"--io", "sim", "--log"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = RunTool(args);
        EXPECT_EQ(run.exit, CLI_USAGE);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}

// acsrc-emu on a pseudo-terminal behind COM1.
class CliUploadEmulated : public testing::Test {
protected:
    // Starts acsrc-emu on a pseudo-terminal. Its first line is the terminal's path, which is kept
    // without the newline and exported as ACSRC_COM1 for the tool's runs.
    CliUploadEmulated() : m_emu(ACSRC_EMU_PATH, {"--pty"})
    {
        const std::string pty = m_emu.Line();
        m_port = pty.substr(0, pty.size() - 1);
        ::setenv("ACSRC_COM1", m_port.c_str(), 1);
    }
    ~CliUploadEmulated() override { ::unsetenv("ACSRC_COM1"); }

    CliRun Run(std::vector<std::string> args)
    {
        // The serial options are put in front, so options the caller passes, such as --log, follow
        // them.
        args.insert(args.begin(), {"--io", "serial", "--com", "1"});
        return RunTool(args);
    }
    std::vector<std::string> Catalog()
    {
        const CliRun run = Run({"catalog"});
        EXPECT_EQ(run.exit, CLI_OK) << run.err;
        return Lines(run.out);
    }
    // The lines of the log that are commands.
    // The commands after the identification that every run opens with.
    static std::vector<std::string> Sent(const CliRun& run)
    {
        // Keeps only sent commands, drops the identification queries and cuts each at its first
        // comma. For example, "-> TRAC MyWave,   0.0123,..." becomes "TRAC MyWave", so a data
        // command compares by name alone.
        std::vector<std::string> sent;
        for (const std::string& line : Lines(run.err))
            if (line.rfind("-> ", 0) == 0 && line != "-> *IDN?" && line != "-> *opt?")
                sent.push_back(line.substr(3, line.find(',') == std::string::npos ? std::string::npos
                                                                                    : line.find(',') - 3));
        return sent;
    }

    ScopedWorkingDirectory m_folder;
    FakeClock m_clock;
    ScopedService<Clock> m_clockScope{m_clock};
    // Declared after the folder and the clock, so the emulator starts after them and is stopped
    // before them.
    EmuProcess m_emu;
    std::string m_port;
};

TEST_F(CliUploadEmulated, UploadAddsReplacesAndDeleteRemoves)
{
    // The catalog is checked first, so each later change is measured from the three built-in
    // shapes.
    SineFile("sine.wfm");
    const std::vector<std::string> builtIn{"SINUSOID", "SQUARE", "CSINUSOID"};
    ASSERT_EQ(Catalog(), builtIn);

    CliRun run = Run({"--log", "upload", "sine.wfm", "MyWave"});
    EXPECT_EQ(run.exit, CLI_OK) << run.err;
    EXPECT_EQ(Sent(run), (std::vector<std::string>{"data:cat?", "TRAC:DEF MyWave", "SYST:ERR?", "TRAC MyWave",
                                                   "SYST:ERR?"}));
    // The stored name reads MYWAVE, although MyWave was sent.
    EXPECT_EQ(Catalog(), (std::vector<std::string>{"SINUSOID", "SQUARE", "CSINUSOID", "MYWAVE"}));

    // The name is already stored (in any case): replaced, not defined again.
    run = Run({"--log", "upload", "sine.wfm", "MYWAVE"});
    EXPECT_EQ(run.exit, CLI_OK) << run.err;
    EXPECT_EQ(run.out, "replaced MYWAVE (1024 points)\n");
    // data:cat? found the name already stored, so no TRAC:DEF comes before the data.
    EXPECT_EQ(Sent(run), (std::vector<std::string>{"data:cat?", "TRAC MYWAVE", "SYST:ERR?"}));

    // 15 characters are stored as 12.
    run = Run({"upload", "sine.wfm", "ABCDEFGHIJKLMNO"});
    EXPECT_EQ(run.exit, CLI_OK) << run.err;
    EXPECT_EQ(run.out, "added ABCDEFGHIJKL (1024 points)\n");
    EXPECT_EQ(Catalog().back(), "ABCDEFGHIJKL");

    // The shape on the output cannot be deleted: the source refuses it with
    // its own text.
    ASSERT_EQ(Run({"set", "shape", "MYWAVE"}).exit, CLI_OK);
    // With MYWAVE on the output, the source refuses the delete; the expected sequence holds two
    // SYST:ERR? queries.
    run = Run({"--log", "delete-waveform", "MYWAVE"});
    EXPECT_EQ(run.exit, CLI_FAILURE);
    EXPECT_EQ(Sent(run), (std::vector<std::string>{"TRAC:DEL MYWAVE", "SYST:ERR?", "SYST:ERR?"}));
    EXPECT_EQ(run.out, "");
    std::vector<std::string> err = Lines(run.err);
    // Drops empty lines and the log's sent and received lines, leaving only the tool's own
    // messages.
    err.erase(std::remove_if(err.begin(), err.end(), [](const std::string& line) { return line.empty() || line.rfind("<- ", 0) == 0 || line.rfind("-> ", 0) == 0; }), err.end());
    EXPECT_EQ(err, (std::vector<std::string>{"Error deleting user waveform from Source.",
                                             "Error returned from AC source:\"Settings conflict\""}));
    // Five entries: the three built-ins, MYWAVE still stored, and ABCDEFGHIJKL.
    EXPECT_EQ(Catalog().size(), 5u);

    ASSERT_EQ(Run({"set", "shape", "SINUSOID"}).exit, CLI_OK);
    // The lowercase name is sent as typed and still removes the stored MYWAVE.
    run = Run({"--log", "delete-waveform", "mywave"});
    EXPECT_EQ(run.exit, CLI_OK) << run.err;
    EXPECT_EQ(run.out, "deleted mywave\n");
    EXPECT_EQ(Sent(run), (std::vector<std::string>{"TRAC:DEL mywave", "SYST:ERR?"}));
    EXPECT_EQ(Catalog(), (std::vector<std::string>{"SINUSOID", "SQUARE", "CSINUSOID", "ABCDEFGHIJKL"}));

    // A name the source does not hold: refused with the source's text.
    run = Run({"delete-waveform", "NOSUCH"});
    EXPECT_EQ(run.exit, CLI_FAILURE);
    err = Lines(run.err);
    // Without --log, stderr holds only the two messages.
    ASSERT_EQ(err.size(), 2u) << run.err;
    EXPECT_EQ(err[0], "Error deleting user waveform from Source.");
    EXPECT_EQ(err[1], "Error returned from AC source:\"Illegal parameter value\"");
}

} // namespace
