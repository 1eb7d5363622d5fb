/*
 * Checks the binary waveform format in both directions. ToBytes must produce exactly the layout
 * rebuilt here by hand. FromBytes must read it back and replace only as many samples and harmonics
 * as the file declares. A file of the wrong kind, one cut short, one over the counts or one
 * outside the editor's ranges must be refused with WAVE_MSG_INVALID_DATA, leaving the target data
 * as it was. The last test goes through ReadWfmFile and WriteWfmFile under a scripted prompt to
 * check the messages the user sees.
 */
#include "waveform/WaveformFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "support/ScriptedPrompt.h"
#include "HandBuiltBytes.h"
#include "platform/Archive.h"
#include "waveform/WaveformMessages.h"

namespace {

// Builds a data set whose entries all differ, so a value read into the wrong slot shows. Samples
// run from -0.5 in steps of 1/1024, amplitudes are 1/(n+1) and phases are 3n-60. Both modes are
// set to harmonics, which the byte test writes as 1. Scale, clip level and noise lie inside 0 to
// 200, 0 to 150 and 0 to 100.
WaveformData Sample()
{
    WaveformData data;
    for (size_t k = 0; k < WAVE_SAMPLE_COUNT; ++k)
        data.samples[k] = static_cast<double>(k) / 1024 - 0.5;
    for (size_t n = 0; n < WAVE_HARMONIC_COUNT; ++n) {
        data.amplitudes[n] = 1.0 / static_cast<double>(n + 1);
        data.phases[n] = static_cast<double>(n) * 3 - 60;
    }
    data.editMode = WAVE_MODE_HARMONICS;
    data.displayMode = WAVE_MODE_HARMONICS;
    data.scale = 150;
    data.clipLevel = 75.5;
    data.noise = 2.5;
    return data;
}

// A header with the given counts and then the values it declares.
std::vector<uint8_t> Handmade(const std::string& magic, int32_t samples, int32_t harmonics)
{
    // Writes a length byte and the magic, then a length byte and the name Wave, then a mode word
    // 1, scale 110, clip 90, noise 5, a display mode 0 and the two counts. Sample k is 0.125(k+1),
    // and harmonic n gets amplitude 2+n and phase -10n, so Handmade(..., 2, 1) gives samples 0.125
    // and 0.25 and one pair (2, 0). Counts are written as given, even negative or over the limits,
    // so that refused files can be built.
    Bytes b;
    b.U8(static_cast<uint8_t>(magic.size())).Text(magic);
    b.U8(4).Text("Wave").I32(1).F64(110).F64(90).F64(5).I32(0).I32(samples).I32(harmonics);
    for (int32_t k = 0; k < samples; ++k)
        b.F64(0.125 * (k + 1));
    for (int32_t n = 0; n < harmonics; ++n)
        b.F64(2.0 + n).F64(-10.0 * n);
    return b.data;
}

TEST(WaveformFile, WritesTheDataSetByteForByte)
{
    const WaveformData data = Sample();
    Bytes b;
    // Builds the expected header by hand: the 20-byte magic and the 8-byte name Untitled of a data
    // set whose name is unset, each behind a one-byte length. Then come a mode word, scale, clip
    // level and noise as doubles, the display mode, and the counts 1024 and 50.
    b.U8(20).Text("ZQ Arb Wave Ver 1.00").U8(8).Text("Untitled");
    b.I32(1).F64(150).F64(75.5).F64(2.5).I32(1).I32(1024).I32(50);
    for (double sample : data.samples)
        b.F64(sample);
    for (size_t n = 0; n < WAVE_HARMONIC_COUNT; ++n)
        b.F64(data.amplitudes[n]).F64(data.phases[n]);

    const std::vector<uint8_t> written = CWaveformFile::ToBytes(data);
    // 9062 is 30 bytes of strings (1+20+1+8), plus 40 bytes of header numbers (4+3*8+3*4), plus
    // 1024*8 bytes of samples, plus 50*16 bytes of amplitude and phase pairs.
    EXPECT_EQ(written.size(), 9062u);
    EXPECT_EQ(written[0], 20);
    EXPECT_EQ(written, b.data);
}

TEST(WaveformFile, ReadsBackWhatItWrote)
{
    WaveformData data = Sample();
    // A 300-character name, longer than a one-byte length can count, must still read back equal.
    data.name = std::string(300, 'n');
    WaveformData read;
    CWaveformFile::Counts counts;
    // counts reports how many samples and harmonics the file declared; a full file declares all
    // 1024 and 50.
    ASSERT_EQ(CWaveformFile::FromBytes(CWaveformFile::ToBytes(data), read, &counts), WAVE_MSG_NONE);
    EXPECT_EQ(read, data);
    EXPECT_EQ(counts.samples, 1024);
    EXPECT_EQ(counts.harmonics, 50);
}

TEST(WaveformFile, ShorterFilesReplaceOnlyWhatTheyHold)
{
    // The target starts as Sample so that untouched entries can be told from the ones that were
    // read.
    WaveformData data = Sample();
    CWaveformFile::Counts counts;
    ASSERT_EQ(CWaveformFile::FromBytes(Handmade("ZQ Arb Wave Ver 1.00", 2, 1), data, &counts), WAVE_MSG_NONE);
    EXPECT_EQ(counts.samples, 2);
    EXPECT_EQ(counts.harmonics, 1);
    EXPECT_EQ(data.name, "Wave");
    EXPECT_EQ(data.scale, 110);
    EXPECT_EQ(data.displayMode, 0);
    EXPECT_EQ(data.samples[0], 0.125);
    EXPECT_EQ(data.samples[1], 0.25);
    // Index 2 was not in the file and keeps Sample's value, as harmonic 1 does below. Header
    // fields such as name, scale and display mode are all replaced.
    EXPECT_EQ(data.samples[2], Sample().samples[2]);
    EXPECT_EQ(data.amplitudes[0], 2);
    EXPECT_EQ(data.phases[0], 0);
    EXPECT_EQ(data.amplitudes[1], Sample().amplitudes[1]);
}

// One bad file per case: name labels the test instance, and file builds its bytes anew on each
// run.
struct Refusal {
    const char* name;
    std::function<std::vector<uint8_t>()> file;
};

class WaveformFileRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(WaveformFileRefusal, IsNotWaveformDataAndChangesNothing)
{
    WaveformData data = Sample();
    std::string detail;
    // Counts are not asked for (nullptr). detail must carry a reason text, and data must still
    // equal Sample, so a refusal writes nothing into it.
    EXPECT_EQ(CWaveformFile::FromBytes(GetParam().file(), data, nullptr, &detail), WAVE_MSG_INVALID_DATA);
    EXPECT_FALSE(detail.empty());
    EXPECT_EQ(data, Sample());
}

INSTANTIATE_TEST_SUITE_P(
    Files, WaveformFileRefusal,
    testing::Values(Refusal{"MagicIsCaseSensitive", [] { return Handmade("ZQ ARB Wave Ver 1.00", 2, 1); }},
                    Refusal{"OtherVersion", [] { return Handmade("ZQ Arb Wave Ver 1.01", 2, 1); }},
                    Refusal{"TooManySamples", [] { return Handmade("ZQ Arb Wave Ver 1.00", 1025, 0); }},
                    Refusal{"TooManyHarmonics", [] { return Handmade("ZQ Arb Wave Ver 1.00", 0, 51); }},
                    Refusal{"NegativeCount", [] { return Handmade("ZQ Arb Wave Ver 1.00", -1, 0); }},
                    Refusal{"FewerValuesThanDeclared",
                            [] {
                                // Declares 3 samples and 2 harmonics but drops the last byte of
                                // the final phase, so the read runs out inside the value blocks.
                                auto bytes = Handmade("ZQ Arb Wave Ver 1.00", 3, 2);
                                bytes.resize(bytes.size() - 1);
                                return bytes;
                            }},
                    Refusal{"Empty", [] { return std::vector<uint8_t>(); }}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// Files that read but hold settings outside the editor's ranges or values
// that are not numbers: a scale of -50 % would upload an inverted, clipped
// wave; an all-NaN file would upload "nan".
TEST(WaveformFile, ValuesOutsideTheEditorsRangesAreRefused)
{
    const double nan = std::nan("");
    const std::string modifiers = " must lie within 0 to 200, 0 to 150 and 0 to 100.";
    const struct {
        const char* what;
        std::function<void(WaveformData&)> spoil;
        std::string detail;
    } cases[] = {
        {"scale -50", [](auto& d) { d.scale = -50; }, "The file's scale -50 %, clip level 75.5 % and noise 2.5 %" + modifiers},
        {"scale 200.5", [](auto& d) { d.scale = 200.5; }, "The file's scale 200.5 %, clip level 75.5 % and noise 2.5 %" + modifiers},
        {"clip 151", [](auto& d) { d.clipLevel = 151; }, "The file's scale 150 %, clip level 151 % and noise 2.5 %" + modifiers},
        {"clip -1", [](auto& d) { d.clipLevel = -1; }, "The file's scale 150 %, clip level -1 % and noise 2.5 %" + modifiers},
        {"noise 101", [](auto& d) { d.noise = 101; }, "The file's scale 150 %, clip level 75.5 % and noise 101 %" + modifiers},
        {"noise NaN", [nan](auto& d) { d.noise = nan; }, "The file's scale 150 %, clip level 75.5 % and noise nan %" + modifiers},
        {"edit mode 2", [](auto& d) { d.editMode = 2; }, "The file's edit mode 2 and display mode 1 must be 0 or 1."},
        {"display mode -1", [](auto& d) { d.displayMode = -1; }, "The file's edit mode 1 and display mode -1 must be 0 or 1."},
        {"all NaN", [nan](auto& d) { d.samples.fill(nan); }, "The file holds values that are not finite numbers."},
        {"one infinite phase", [](auto& d) { d.phases[7] = HUGE_VAL; }, "The file holds values that are not finite numbers."},
    };
    // Each case writes an otherwise valid file with one field spoiled and reads it into a default
    // data set. It expects the refusal, the exact detail text and no change to the data. Values
    // such as 200.5 and nan appear in the text as they were set.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WaveformData spoiled = Sample();
        c.spoil(spoiled);
        WaveformData data;
        std::string detail;
        EXPECT_EQ(CWaveformFile::FromBytes(CWaveformFile::ToBytes(spoiled), data, nullptr, &detail),
                  WAVE_MSG_INVALID_DATA);
        EXPECT_EQ(detail, c.detail);
        EXPECT_EQ(data, WaveformData());
    }
    // The editor's limits themselves are taken.
    WaveformData edge = Sample();
    // The bounds are inclusive: scale 200, clip 0 and noise 100 read back unchanged.
    edge.scale = 200;
    edge.clipLevel = 0;
    edge.noise = 100;
    WaveformData read;
    EXPECT_EQ(CWaveformFile::FromBytes(CWaveformFile::ToBytes(edge), read), WAVE_MSG_NONE);
    EXPECT_EQ(read, edge);
}

TEST(WaveformFile, EveryTruncationIsRefusedWithoutChanges)
{
    // The full file is 9062 bytes with a 70-byte header. Cutting at every size up to 99 covers
    // each header field, and steps of 97 after that land inside the sample and harmonic blocks
    // without reaching the full size.
    const std::vector<uint8_t> full = CWaveformFile::ToBytes(Sample());
    WaveformData data;
    // Every cut in the header, then one inside each value block.
    for (size_t size = 0; size < full.size(); size += size < 100 ? 1 : 97) {
        ASSERT_EQ(CWaveformFile::FromBytes(full.data(), size, data), WAVE_MSG_INVALID_DATA) << size;
        ASSERT_EQ(data, WaveformData()) << size;
    }
}

TEST(WaveformFile, EditorOperationsShowTheProgramsMessages)
{
    // Makes a fresh folder in the test temp dir. bad.wfm has a foreign magic and zero counts, so
    // it opens but does not hold waveform data.
    const auto folder = std::filesystem::path(testing::TempDir()) / "wfm_files";
    std::filesystem::create_directories(folder);
    const std::string good = (folder / "good.wfm").string();
    const std::string bad = (folder / "bad.wfm").string();
    WriteFileBytesAtomically(bad, Handmade("Something else", 0, 0));

    // Captures each text the program would show instead of showing it; Texts() lists them in
    // order.
    ScopedScriptedPrompt prompt;
    ASSERT_TRUE(WriteWfmFile(good, Sample()));
    WaveformData data;
    ASSERT_TRUE(ReadWfmFile(good, data));
    EXPECT_EQ(data, Sample());
    EXPECT_TRUE(prompt.Texts().empty());

    data = WaveformData();
    // Three failures, each showing one message: a missing file, a file of the wrong kind, and a
    // path whose folder does not exist. The failed reads leave data at its default.
    EXPECT_FALSE(ReadWfmFile((folder / "missing.wfm").string(), data));
    EXPECT_FALSE(ReadWfmFile(bad, data));
    EXPECT_FALSE(WriteWfmFile((folder / "no" / "such.wfm").string(), data));
    EXPECT_EQ(data, WaveformData());
    EXPECT_EQ(prompt.Texts(), (std::vector<std::string>{
                                  "Error opening the file. Please check that the file is the proper type. ",
                                  "Error, the file does not contain valid Waveform data.",
                                  "Error opening the file. Please check that the file is the proper type. ",
                              }));
}

} // namespace
