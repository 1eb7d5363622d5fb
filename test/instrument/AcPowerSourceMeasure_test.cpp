/*
 * Tests how CACPowerSource fetches measurements through the fake session and prompt of
 * VendorSourceFixture. Scalar queries each send one command, read up to 256 bytes and convert the
 * text. A transport failure throws CAcSrcException carrying the library's text, while unparseable
 * text gives 0. Array fetches go through ParseValueList for text replies, or ParseBinaryBlock for
 * definite-length float blocks when the source has a binary capability. The binary path brackets
 * the query with format commands and always returns the source to text replies. Failed array
 * fetches return 0 and show a warning instead of throwing. The tests also pin the timeouts raised
 * for long reads and restored afterward, and the serial chunked transfer, which on a GPIB session
 * only writes.
 */
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>

#include "RecordingProgress.h"
#include "VendorSourceFixture.h"
#include "platform/Format.h"

namespace {

using AcPowerSourceMeasure = VendorSourceFixture;
using Fetch = std::function<short(CACPowerSource&, double*, short)>;

TEST_F(AcPowerSourceMeasure, ScalarQueriesAndConversion)
{
    struct Case {
        const char* query;
        std::function<double(CACPowerSource&)> call;
    };
    const Case cases[] = {
        {"Fetch:Volt:AC?", [](auto& s) { return s.FetchVoltageAc(); }},
        {"Fetch:Volt:ACDC?", [](auto& s) { return s.FetchVoltageAcDc(); }},
        {"Fetch:Volt:harm:THD?", [](auto& s) { return s.FetchVoltageThd(); }},
        {"Fetch:Curr:AC?", [](auto& s) { return s.FetchCurrentAc(); }},
        {"Fetch:Curr:ACDC?", [](auto& s) { return s.FetchCurrentAcDc(); }},
        {"Fetch:Curr:Harm:THD?", [](auto& s) { return s.FetchCurrentThd(); }},
        {"Fetch:Power:AC?", [](auto& s) { return s.FetchPowerAc(); }},
        {"Fetch:Power:AC:App?", [](auto& s) { return s.FetchApparentPower(); }},
        {"Fetch:Power:AC:PFactor?", [](auto& s) { return s.FetchPowerFactor(); }},
        {"Fetch:Curr:Ampl:Max?", [](auto& s) { return s.FetchPeakCurrent(); }},
        {"Fetch:Freq?", [](auto& s) { return s.FetchFrequency(); }},
        {"Fetch:Pow:AC:tot?", [](auto& s) { return s.FetchTotalPower(); }},
        {"Fetch:Pow:AC:reac?", [](auto& s) { return s.FetchReactivePower(); }},
        {"Fetch:Power?", [](auto& s) { return s.FetchPower(); }},
        {"Fetch:Curr:Cres?", [](auto& s) { return s.FetchCrestFactor(); }},
        {"Fetch:Volt:DC?", [](auto& s) { return s.FetchVoltageDc(); }},
        {"Fetch:Curr:DC?", [](auto& s) { return s.FetchCurrentDc(); }},
        {"Fetch:Volt:Rank? 95", [](auto& s) { return s.FetchVoltageRank(95); }},
        {"Fetch:Volt:Rank? 0", [](auto& s) { return s.FetchVoltageRank(0); }},
        {"Fetch:Volt:Rank? 99.5", [](auto& s) { return s.FetchVoltageRank(99.5); }},
        {"Meas:Volt:AC?", [](auto& s) { return s.MeasureVoltageAc(); }},
        {"Meas:Volt:ACDC?", [](auto& s) { return s.MeasureVoltageAcDc(); }},
        {"Meas:Volt:harm:THD?", [](auto& s) { return s.MeasureVoltageThd(); }},
        {"Meas:Curr:AC?", [](auto& s) { return s.MeasureCurrentAc(); }},
        {"Meas:Curr:ACDC?", [](auto& s) { return s.MeasureCurrentAcDc(); }},
        {"Meas:Curr:Harm:THD?", [](auto& s) { return s.MeasureCurrentThd(); }},
        {"Meas:Power:AC?", [](auto& s) { return s.MeasurePowerAc(); }},
        {"Meas:Power:AC:App?", [](auto& s) { return s.MeasureApparentPower(); }},
        {"Meas:Power:AC:PFactor?", [](auto& s) { return s.MeasurePowerFactor(); }},
    };
    // Each case gets a different reply, 1.25, 2.25 and so on, formatted as "+1.25000E+00\n". A
    // method that read the wrong reply or converted badly would show up.
    double reply = 1.25;
    for (const Case& c : cases) {
        m_fake.QueueReply(Format("%+.5E\n", reply));
        EXPECT_DOUBLE_EQ(c.call(m_source), reply) << c.query;
        EXPECT_EQ(Sent().back(), (VendorWrite{c.query, true}));
        // Every scalar read asks the session for 256 bytes.
        EXPECT_EQ(m_fake.LastReadSize(), 256u) << c.query;
        reply += 1;
    }
    // Text that does not parse yields 0 instead of an exception.
    m_fake.QueueReply("garbage");
    EXPECT_EQ(m_source.MeasureVoltageAc(), 0);
}

TEST_F(AcPowerSourceMeasure, ScalarFailureThrowsSessionError)
{
    // The next iwrite fails with library code 12. The exception carries IO_WRITE_FAILED and the
    // library's own message.
    m_fake.FailNext("iwrite", 12, "Bus error");
    try {
        m_source.FetchPowerFactor();
        FAIL() << "expected an exception";
    } catch (const CAcSrcException& e) {
        EXPECT_EQ(e.GetNumber(), IO_WRITE_FAILED);
        EXPECT_EQ(e.GetMessage(), "Bus error");
    }
}

// ParseValueList must read every piece exactly as strtod reads it alone.
TEST(ParseValueList, PiecesConvertLikeStrtod)
{
    // The pieces cover signs, partial numbers, overflow and underflow, subnormals, hexadecimal
    // floats, and infinities and NaNs. Bit patterns are compared, so 0 against -0 or a one-ulp
    // rounding difference would fail.
    const char* pieces[] = {
        "+1.20000E+02", "-4.5E-03", "0", "-0", "+0.5", ".5", "5.", "1e", "1e+", "12abc", "abc", "+", "-",
        "+-1", "++1", "-+1", "--1", "\t7", "\v8", "9.9E+37", "+9.9E+37", "1e309", "-1e309", "1e-400",
        "4.9e-324", "2.2250738585072011e-308", "1.7976931348623157e308", "123456789012345678901234567890",
        "0.1", "0x1p3", "-0x1P-2", "+0X10", "0x", "inf", "+INF", "-Infinity", "infin", "nan", "+nan", "NaN(123)",
    };
    for (const char* piece : pieces) {
        double value = -12345;
        // Each piece counts as one value even when nothing in it parses, as with "abc".
        ASSERT_EQ(CACPowerSource::ParseValueList(piece, &value, 1, ", "), 1) << piece;
        const double expected = TextToDouble(piece);
        // NaN never equals itself and its payload may differ, so for NaN only NaN-ness is checked.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(value)) << piece;
        else
            EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(expected))
                << piece << ": " << value << " vs " << expected;
    }
}

TEST(ParseValueList, SplitsCountsAndStops)
{
    struct Case {
        std::string reply;
        short max;
        std::vector<double> values;
    };
    // Fields are split on commas and blanks, and empty fields are skipped. An unparseable field
    // such as "x" still counts and gives 0. A max of zero or below yields nothing, and a zero byte
    // ends the reply, so "3" after it is ignored.
    const Case cases[] = {
        {"1.5, 2.5,3.5", 2, {1.5, 2.5}},
        {"1.5,2.5, 3.5", 2, {1.5, 2.5}},
        {"1.5, 2.5,3.5", 8, {1.5, 2.5, 3.5}},
        {",, 1,  ,2 ,", 8, {1, 2}},
        {"+1.0E+00,+2.0E+00\n", 8, {1, 2}},
        {"1,x,3", 8, {1, 0, 3}},
        {"", 8, {}},
        {" , ,", 8, {}},
        {"1,2", 0, {}},
        {"1,2", -3, {}},
        {std::string("1,2\0,3", 6), 8, {1, 2}},
    };
    for (const Case& c : cases) {
        // The -7 sentinel shows the parser writes nothing past the count it returns.
        std::vector<double> values(10, -7);
        const short count = CACPowerSource::ParseValueList(c.reply, values.data(), c.max, ", ");
        ASSERT_EQ(count, static_cast<short>(c.values.size())) << c.reply;
        EXPECT_EQ(std::vector<double>(values.begin(), values.begin() + count), c.values) << c.reply;
        EXPECT_EQ(values[static_cast<size_t>(count)], -7) << c.reply; // nothing past the count
    }
}

TEST_F(AcPowerSourceMeasure, TextWaveformRaisesTimeoutToReplySize)
{
    const Fetch voltage = [](auto& s, double* v, short n) { return s.FetchVoltageWaveform(v, n); };
    const Fetch current = [](auto& s, double* v, short n) { return s.FetchCurrentWaveform(v, n); };
    struct Case {
        const char* query;
        Fetch fetch;
        short n;
        long timeoutAtRead;
    };
    // The read asks for 16 bytes per wanted value. The timeout in force at the read follows the
    // count: 4096 values run at 64000 ms, 1000 at 16000 ms, and 3 keep the 5000 ms session
    // timeout. The timeout goes back to 5000 afterward.
    const Case cases[] = {
        {"Fetch:arr:volt?", voltage, 4096, 64000},
        {"Fetch:arr:curr?", current, 4096, 64000},
        {"Fetch:arr:volt?", voltage, 1000, 16000},
        {"Fetch:arr:curr?", current, 3, 5000},
    };
    for (const Case& c : cases) {
        m_fake.QueueReply("+1.00E+00,+2.00E+00,+3.00E+00,+4.00E+00\n");
        std::vector<double> values(static_cast<size_t>(c.n));
        // The reply holds four values, so the count is the smaller of 4 and the number wanted: 3
        // for the last case.
        EXPECT_EQ(c.fetch(m_source, values.data(), c.n), std::min<short>(4, c.n)) << c.query;
        EXPECT_EQ(values[0], 1);
        EXPECT_EQ(values[2], 3);
        EXPECT_EQ(Sent().back(), (VendorWrite{c.query, true}));
        EXPECT_EQ(m_fake.LastReadSize(), 16u * static_cast<unsigned>(c.n));
        EXPECT_EQ(m_fake.TimeoutAtLastRead(), c.timeoutAtRead) << c.query << " " << c.n;
        EXPECT_EQ(m_source.GetTimeout(), 5000);
        EXPECT_EQ(m_fake.LastTimeout(), 5000);
    }
    EXPECT_TRUE(m_prompt.Messages().empty());
}

// Appends each float's 32 bits least significant byte first after the header, then the tail, which
// is a newline unless another is given.
std::string FloatBlock(const std::string& header, const std::vector<float>& samples, const std::string& tail = "\n")
{
    std::string block = header;
    for (const float sample : samples) {
        const uint32_t bits = std::bit_cast<uint32_t>(sample);
        for (int shift = 0; shift < 32; shift += 8)
            block += static_cast<char>((bits >> shift) & 0xFF);
    }
    return block + tail;
}

std::vector<float> Ramp(size_t count)
{
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(i) * 0.25f - 100.125f;
    return samples;
}

TEST_F(AcPowerSourceMeasure, BinaryWaveformBlockOf4096Floats)
{
    const std::vector<float> samples = Ramp(4096);
    // Either capability, CAP_BINARY_DATA or CAP_SYST_CONF, selects the binary path.
    for (const int capability : {CAP_BINARY_DATA, CAP_SYST_CONF}) {
        for (const char* query : {"Fetch:arr:volt?", "Fetch:arr:curr?"}) {
            m_source.SetCapabilities(capability);
            const size_t before = Sent().size();
            m_fake.QueueReply(FloatBlock("#516384", samples));
            std::vector<double> values(4096);
            const short count = std::string(query) == "Fetch:arr:volt?"
                                    ? m_source.FetchVoltageWaveform(values.data(), 4096)
                                    : m_source.FetchCurrentWaveform(values.data(), 4096);
            EXPECT_EQ(count, 4096);
            // 16391 bytes is the 7-byte header plus 4096 * 4 sample bytes. The trailing newline is
            // not requested.
            EXPECT_EQ(m_fake.LastReadSize(), 16391u);
            for (size_t i = 0; i < samples.size(); ++i)
                ASSERT_EQ(values[i], static_cast<double>(samples[i])) << i;
            const auto sent = Sent();
            // The binary fetch switches to real format with swapped byte order before the query
            // and back to ascii right after, exactly these three writes.
            EXPECT_EQ(std::vector<VendorWrite>(sent.begin() + static_cast<long>(before), sent.end()),
                      (std::vector<VendorWrite>{
                          {"form:data real;bord swap", true}, {query, true}, {"form:data ascii", true}}));
        }
    }
    EXPECT_TRUE(m_prompt.Messages().empty());
}

TEST_F(AcPowerSourceMeasure, BinaryWaveformFewerSamplesReadsPrefix)
{
    m_source.SetCapabilities(CAP_BINARY_DATA);
    const std::vector<float> samples = Ramp(4096);
    m_fake.QueueReply(FloatBlock("#516384", samples));
    std::vector<double> values(11, 55);
    EXPECT_EQ(m_source.FetchVoltageWaveform(values.data(), 10), 10);
    // Ten samples need 7 + 10 * 4 = 47 bytes, so only the prefix of the block is read, and
    // values[10] keeps its 55.
    EXPECT_EQ(m_fake.LastReadSize(), 47u);
    EXPECT_EQ(values[9], static_cast<double>(samples[9]));
    EXPECT_EQ(values[10], 55);
}

// A block that came short, or whose header is not a definite-length header
// holding the samples, is a failed fetch: no values, count 0, the failure
// reported, and the source put back to text replies.
TEST_F(AcPowerSourceMeasure, BadBinaryBlockIsAFailedFetch)
{
    m_source.SetCapabilities(CAP_BINARY_DATA);
    const std::vector<float> samples = Ramp(4096);
    struct Case {
        std::string reply;
        const char* detail;
    };
    // 16387 is the 7-byte header plus 4095 * 4. The header cases declare a length other than
    // 16384, contain a non-digit, give a zero digit count, or have no '#' at all.
    const Case cases[] = {
        {FloatBlock("#516384", Ramp(4095), ""), "The waveform block ended after 16387 of 16391 bytes."},
        {"#516384", "The waveform block ended after 7 of 16391 bytes."},
        {"", "The waveform block ended after 0 of 16391 bytes."},
        {FloatBlock("#516000", samples), "The waveform block has no valid header."},
        {FloatBlock("#51638x", samples), "The waveform block has no valid header."},
        {FloatBlock("#016384", samples), "The waveform block has no valid header."},
        {std::string(16400, '1'), "The waveform block has no valid header."},
    };
    for (const Case& c : cases) {
        m_fake.QueueReply(c.reply);
        std::vector<double> values(4096, 7);
        EXPECT_EQ(m_source.FetchCurrentWaveform(values.data(), 4096), 0) << c.detail;
        // On failure nothing is written to the output buffer, so the first and last entries keep
        // their 7.
        EXPECT_EQ(values.front(), 7);
        EXPECT_EQ(values.back(), 7);
        EXPECT_EQ(m_prompt.Messages().back().text, std::string("Error fetching measured current waveform.\n ") + c.detail);
        EXPECT_EQ(m_prompt.Messages().back().icon, PromptIcon::Warning);
        // The ascii format command is sent even after a failed binary fetch.
        EXPECT_EQ(SentTexts().back(), "form:data ascii");
    }
    // A read that fails reports the library's text.
    m_fake.FailNext("iread", 15, "Timeout occurred");
    std::vector<double> values(4096);
    EXPECT_EQ(m_source.FetchCurrentWaveform(values.data(), 4096), 0);
    EXPECT_EQ(m_prompt.Messages().back().text, "Error fetching measured current waveform.\n Timeout occurred");
    EXPECT_EQ(SentTexts().back(), "form:data ascii");
}

TEST(ParseBinaryBlock, HeaderForms)
{
    const std::vector<float> samples{1.5f, -2.25f, 3.0f};
    struct Case {
        std::string block;
        short n;
        bool ok;
    };
    // "#212" declares one length digit and 12 bytes, which is three floats, and "#3012" says the
    // same with three digits. A missing tail is accepted. Too few bytes, a header cut off, or n of
    // 0 are refused, and refused cases leave values untouched.
    const Case cases[] = {
        {FloatBlock("#212", samples), 3, true},
        {FloatBlock("#3012", samples), 3, true},
        {FloatBlock("#211", {1.5f, -2.25f}, "x"), 3, false}, // declares 11 bytes
        {FloatBlock("#212", samples, ""), 3, true},
        {FloatBlock("#212", {1.5f, -2.25f}, ""), 3, false},
        {"#9", 1, false},
        {"#", 1, false},
        {"", 1, false},
        {FloatBlock("#212", samples), 0, false},
    };
    for (const Case& c : cases) {
        double values[3] = {9, 9, 9};
        EXPECT_EQ(CACPowerSource::ParseBinaryBlock(reinterpret_cast<const uint8_t*>(c.block.data()), c.block.size(),
                                                   values, c.n),
                  c.ok)
            << c.block.substr(0, 5);
        if (c.ok)
            EXPECT_EQ(std::vector<double>(values, values + 3), (std::vector<double>{1.5, -2.25, 3.0}));
        else
            EXPECT_EQ(values[0], 9);
    }
}

// Each fetch words its message differently, and the voltage waveform message carries no library
// text. Each failure adds exactly one prompt, with a warning icon and an Ok button, and leaves the
// timeout back at 5000.
TEST_F(AcPowerSourceMeasure, FailedFetchesReportTheirOwnWay)
{
    struct Case {
        Fetch fetch;
        const char* query;
        const char* message;
    };
    const Case cases[] = {
        {[](auto& s, double* v, short n) { return s.FetchVoltageWaveform(v, n); }, "Fetch:arr:volt?",
         "Error fetching measured voltage waveform."},
        {[](auto& s, double* v, short n) { return s.FetchCurrentWaveform(v, n); }, "Fetch:arr:curr?",
         "Error fetching measured current waveform.\n Timeout occurred"},
        {[](auto& s, double* v, short n) { return s.FetchVoltageHarmonics(v, n); }, "Fetch:arr:volt:harm?",
         "Error fetching harmonics from source. Timeout occurred"},
        {[](auto& s, double* v, short n) { return s.FetchVoltageHarmonicPhases(v, n); }, "Fetch:arr:volt:Harm:Phas?",
         "Error fetching harmonics from source.\n Timeout occurred"},
        {[](auto& s, double* v, short n) { return s.FetchCurrentHarmonics(v, n); }, "Fetch:arr:Curr:Harm?",
         "Error fetching harmonics from source.\n Timeout occurred"},
        {[](auto& s, double* v, short n) { return s.FetchCurrentHarmonicPhases(v, n); }, "Fetch:Arr:Curr:Harm:Phas?",
         "Error fetching harmonics from source.\n Timeout occurred"},
        {[](auto& s, double* v, short n) { return s.FetchNeutralCurrentHarmonics(v, n); },
         "Fetch:Arr:Curr:Neut:Harm?", "Error fetching harmonics from source.\n Timeout occurred"},
        {[](auto& s, double* v, short n) { return s.FetchNeutralCurrentHarmonicPhases(v, n); },
         "Fetch:Arr:Curr:Neut:Harm:Phas?", "Error fetching harmonics from source.\n Timeout occurred"},
    };
    for (const Case& c : cases) {
        const size_t shownBefore = m_prompt.Messages().size();
        m_fake.FailNext("iread", 15, "Timeout occurred");
        double values[51] = {};
        EXPECT_EQ(c.fetch(m_source, values, 51), 0) << c.query;
        EXPECT_EQ(SentTexts().back(), c.query);
        ASSERT_EQ(m_prompt.Messages().size(), shownBefore + 1) << c.query;
        EXPECT_EQ(m_prompt.Messages().back().text, c.message);
        EXPECT_EQ(m_prompt.Messages().back().icon, PromptIcon::Warning);
        EXPECT_EQ(m_prompt.Messages().back().buttons, PromptButtons::Ok);
        EXPECT_EQ(m_source.GetTimeout(), 5000);
        EXPECT_EQ(m_fake.LastTimeout(), 5000);
    }
}

TEST_F(AcPowerSourceMeasure, HarmonicsRunAtLeast32000Ms)
{
    struct Case {
        Fetch fetch;
        const char* query;
    };
    const Case cases[] = {
        {[](auto& s, double* v, short n) { return s.FetchVoltageHarmonics(v, n); }, "Fetch:arr:volt:harm?"},
        {[](auto& s, double* v, short n) { return s.FetchVoltageHarmonicPhases(v, n); }, "Fetch:arr:volt:Harm:Phas?"},
        {[](auto& s, double* v, short n) { return s.FetchCurrentHarmonics(v, n); }, "Fetch:arr:Curr:Harm?"},
        {[](auto& s, double* v, short n) { return s.FetchCurrentHarmonicPhases(v, n); }, "Fetch:Arr:Curr:Harm:Phas?"},
        {[](auto& s, double* v, short n) { return s.FetchNeutralCurrentHarmonics(v, n); },
         "Fetch:Arr:Curr:Neut:Harm?"},
        {[](auto& s, double* v, short n) { return s.FetchNeutralCurrentHarmonicPhases(v, n); },
         "Fetch:Arr:Curr:Neut:Harm:Phas?"},
    };
    for (const Case& c : cases) {
        // Three values are parsed from the reply. The read size is 16 * 51 = 816 bytes, and the
        // read runs at 32000 ms before the timeout returns to 5000.
        m_fake.QueueReply("+1.20E+02, +5.00E-01, -3.0\n");
        double values[51] = {};
        EXPECT_EQ(c.fetch(m_source, values, 51), 3);
        EXPECT_EQ(values[0], 120);
        EXPECT_EQ(values[2], -3);
        EXPECT_EQ(Sent().back(), (VendorWrite{c.query, true}));
        EXPECT_EQ(m_fake.LastReadSize(), 816u);
        EXPECT_EQ(m_fake.TimeoutAtLastRead(), 32000) << c.query;
        EXPECT_EQ(m_fake.LastTimeout(), 5000);
        EXPECT_EQ(m_source.GetTimeout(), 5000);
    }
    // A longer timeout is kept as it is.
    m_source.Session().SetTimeout(40000);
    m_fake.QueueReply("1");
    double value = 0;
    EXPECT_EQ(m_source.FetchCurrentHarmonics(&value, 1), 1);
    EXPECT_EQ(m_fake.TimeoutAtLastRead(), 40000);
    EXPECT_EQ(m_source.GetTimeout(), 40000);
}

// A count of 0, a negative count, or a null buffer returns 0 before anything is written or any
// prompt is shown.
TEST_F(AcPowerSourceMeasure, NothingWantedSendsNothing)
{
    m_source.SetCapabilities(CAP_BINARY_DATA);
    double value = 0;
    EXPECT_EQ(m_source.FetchVoltageWaveform(&value, 0), 0);
    EXPECT_EQ(m_source.FetchCurrentHarmonics(&value, -1), 0);
    EXPECT_EQ(m_source.FetchCurrentWaveform(nullptr, 10), 0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(m_prompt.Messages().empty());
}

// The chunked transfer belongs to the serial port; a GPIB session never
// takes it, and the session's chunk read gives nothing on it.
TEST_F(AcPowerSourceMeasure, SerialBlockTransferOnlyOverTheSerialPort)
{
    // RecordingProgress records each progress-window call in Calls. The GPIB waveform fetch below
    // makes none.
    RecordingProgress progress;
    m_fake.QueueReply("1,2,3");
    double values[4096];
    EXPECT_EQ(m_source.FetchVoltageWaveform(values, 4096), 3);
    EXPECT_TRUE(progress.Calls().empty());

    std::string reply = "old";
    const int readsBefore = m_fake.CallCount("iread");
    // On this session QuerySerialBlock writes the query but does no read, and it clears the reply
    // that held "old". The progress window still opens, shows 0 percent and closes.
    m_source.QuerySerialBlock("Fetch:arr:volt?", reply, ",\n", 4096, 17);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(Sent().back(), (VendorWrite{"Fetch:arr:volt?", true}));
    EXPECT_EQ(m_fake.CallCount("iread"), readsBefore);
    // 4096 chunks of 17 bytes take 73 s at 9600 baud.
    EXPECT_EQ(progress.Calls(), (std::vector<std::string>{"open 73", "percent 0", "close"}));

    // A window already shown is used and left open.
    progress.SetShown(true);
    // A window that is already shown is not reopened and is not closed, so its last call is the 0
    // percent update.
    m_source.QuerySerialBlock("Fetch:arr:volt:harm?", reply, ",\n", 51, 17);
    EXPECT_EQ(progress.Calls().back(), "percent 0");
    EXPECT_TRUE(progress.IsOpen());
}

TEST_F(AcPowerSourceMeasure, SerialBlockWriteFailureThrowsWithoutWindow)
{
    RecordingProgress progress;
    // The write fails before any progress window is opened, so the exception leaves no progress
    // calls behind.
    m_fake.FailNext("iwrite", 12, "Bus error");
    std::string reply;
    try {
        m_source.QuerySerialBlock("Fetch:arr:volt?", reply, ",\n", 4096, 17);
        FAIL() << "expected an exception";
    } catch (const CAcSrcException& e) {
        EXPECT_EQ(e.GetNumber(), IO_WRITE_FAILED);
        EXPECT_EQ(e.GetMessage(), "Bus error");
    }
    EXPECT_TRUE(progress.Calls().empty());
}

} // namespace
