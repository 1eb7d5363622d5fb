/*
 * Checks the binary transient list format in both directions against a byte image built by hand
 * with Bytes, never with the archive writer. ToBytes and Write must reproduce that image exactly.
 * FromBytes and Read must restore the header, the steps, the list flags and the repeat count while
 * keeping the target's initial state and limits. Every malformed, truncated or out-of-range file
 * must throw with a message that names its position or value, and must leave both the header and
 * the list exactly as they were.
 */
#include "transient/TransientListFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "HandBuiltBytes.h"
#include "platform/Archive.h"
#include "transient/TransientList.h"

namespace {

using P = TransientParam;

// Builds expected file contents by hand, independently of the archive writer.
TransientEditorHeader SampleHeader()
{
    // Every field differs from its default, so a field read from the wrong offset shows up in the
    // header comparison.
    TransientEditorHeader header;
    header.leftAxisParam = 5;
    header.rightAxisParam = 10;
    header.reservedValues = {1.5, -2.25, 3.125};
    header.timeFrom = 0.5;
    header.timeTo = 2.5;
    header.leftFrom = 40;
    header.leftTo = 70;
    header.rightFrom = -1;
    header.rightTo = 11;
    header.tableShown = 1;
    // 200000000 is the top of the repeat range that the reader accepts.
    header.repeatTimes = 200000000;
    header.measurementStep = 2;
    header.measurementOffset = 0.0125;
    header.executionMode = 2;
    header.measurementEnabled = 0;
    for (size_t i = 0; i < header.reservedInts.size(); ++i)
        header.reservedInts[i] = static_cast<int32_t>(100 + i);
    header.stepCount = 2;
    return header;
}

// Every field of step i gets a distinct value.
void FillStep(CTransientListStep& step, int i, const std::string& waveform)
{
    // Value = code + 100 × step + 0.5, so step 1's code 5 is 105.5; a field swap or a step mix-up
    // changes the bytes.
    for (int code = 1; code <= 14; ++code)
        step.SetValue(static_cast<P>(code), code + i * 100 + 0.5);
    step.SetText(P::Waveform, waveform);
}

CTransientList SampleList(const std::string& secondWaveform = "USER1")
{
    CTransientList list;
    list.SetStepCount(2);
    FillStep(*list.GetStep(0), 0, "SINUSOID");
    FillStep(*list.GetStep(1), 1, secondWaveform);
    // Clearing Voltage shows in the flag block as codes 3 and 4 both 0.
    list.SetParamInList(P::Voltage, false);
    list.SetRepeatCount(5);
    return list;
}

void AppendStepFields(Bytes& b, int i, const std::string& waveform)
{
    auto v = [i](int code) { return code + i * 100 + 0.5; };
    // PeakCurrent, DcOffset, Duration, FrequencySlew, Phase, Frequency,
    // Voltage, StartTime, VoltageSlew, name, DcOffsetSlew, three ramp ends.
    for (int code : {10, 7, 2, 6, 9, 5, 3, 1, 4})
        b.F64(v(code));
    // A one-byte length and then the name bytes; the 300-character name below uses the
    // 0xFF-prefixed 16-bit form instead.
    b.U8(static_cast<uint8_t>(waveform.size())).Text(waveform);
    for (int code : {8, 12, 13, 14})
        b.F64(v(code));
}

std::vector<uint8_t> ExpectedSampleFile()
{
    Bytes b;
    // The header is 176 bytes: two int32 axes and nine doubles (80), table shown, repeat times and
    // step (92), the offset double (100), mode and enabled (108), 16 reserved ints (172) and the
    // step count (176).
    b.I32(5).I32(10).F64(1.5).F64(-2.25).F64(3.125);
    b.F64(0.5).F64(2.5).F64(40).F64(70).F64(-1).F64(11);
    b.I32(1).I32(200000000).I32(2).F64(0.0125).I32(2).I32(0);
    for (int i = 0; i < 16; ++i)
        b.I32(100 + i);
    b.I32(2);
    // The 16-bit step count comes first, then the first step's class record: a 0xFFFF tag, schema
    // 724, name length 18 and the name, 24 bytes before its fields.
    b.U16(2);
    b.U16(0xFFFF).U16(724).U16(18).Text("CTransientListStep");
    AppendStepFields(b, 0, "SINUSOID");
    // The second step names its class by reference, 0x8001 for class 1, instead of repeating the
    // record.
    b.U16(0x8001);
    AppendStepFields(b, 1, "USER1");
    // A flag count of 16, one int32 per parameter code 0 to 15, then the list's repeat count.
    b.I32(16);
    for (int code = 0; code < 16; ++code)
        b.I32(code == 3 || code == 4 ? 0 : 1);
    b.I32(5);
    return b.data;
}

// What a reader must leave alone when it refuses a file.
struct Snapshot {
    std::vector<uint8_t> bytes;
    CTransientListStep initial;
    CTransientListStep min;
    CTransientListStep max;
    TransientEditorHeader header;

    // ToBytes covers the header, steps, flags and repeat count. The initial state and limits are
    // not in the file, so they are copied separately.
    Snapshot(const TransientEditorHeader& h, const CTransientList& list)
        : bytes(CTransientListFile::ToBytes(h, list)), initial(list.InitialState()), min(list.MinLimits()),
          max(list.MaxLimits()), header(h)
    {
    }
    bool operator==(const Snapshot&) const = default;
};

// A list and header that differ from anything in the sample file.
void PrepareTarget(TransientEditorHeader& header, CTransientList& list)
{
    // Three steps, a 230 V initial state, limits and a repeat count of 9 all differ from the
    // sample file, so any partial read would show.
    header = TransientEditorHeader();
    list.ResizeWithDefaults(3);
    list.InitialState().SetValue(P::Voltage, 230);
    list.MinLimits().SetValue(P::Voltage, 1);
    list.MaxLimits().SetValue(P::Voltage, 300);
    list.SetRepeatCount(9);
}

TEST(TransientListFile, WritesTheEditorStateAndTheListByteForByte)
{
    const std::vector<uint8_t> expected = ExpectedSampleFile();
    const std::vector<uint8_t> written = CTransientListFile::ToBytes(SampleHeader(), SampleList());
    // 176 header + 2 count + 24 class record + 113 first step (105 + 8-character name) + 2 tag +
    // 110 second step (105 + 5) + 4 + 64 flags + 4 repeat = 499.
    EXPECT_EQ(written.size(), 176u + 2 + 24 + 113 + 2 + 110 + 4 + 64 + 4);
    EXPECT_EQ(written, expected);
}

TEST(TransientListFile, StepCountFieldIsTheListsCount)
{
    TransientEditorHeader header = SampleHeader();
    // The stale 7 in the header is ignored; byte 172 gets the list's own count, 2.
    header.stepCount = 7;
    const std::vector<uint8_t> written = CTransientListFile::ToBytes(header, SampleList());
    int32_t field19;
    std::memcpy(&field19, written.data() + 172, 4);
    EXPECT_EQ(field19, 2);
}

TEST(TransientListFile, ReadsBackWhatItWroteAndKeepsTheSpecialSteps)
{
    const CTransientList source = SampleList();
    TransientEditorHeader header;
    CTransientList list;
    // Reading replaces the header, steps, flags and repeat count but leaves the target's
    // InitialState and MaxLimits as they were.
    PrepareTarget(header, list);
    const CTransientListStep initial = list.InitialState();

    CTransientListFile::FromBytes(ExpectedSampleFile(), header, list);

    EXPECT_EQ(header, SampleHeader());
    ASSERT_EQ(list.GetStepCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(*list.GetStep(i), *source.GetStep(i)) << i;
    EXPECT_EQ(list.ListParams(), source.ListParams());
    EXPECT_EQ(list.GetRepeatCount(), 5);
    EXPECT_EQ(list.InitialState(), initial);
    EXPECT_EQ(list.MaxLimits().GetValue(P::Voltage), 300);
}

TEST(TransientListFile, LongWaveformNameUsesTheSixteenBitLengthForm)
{
    const std::string name(300, 'W');
    const std::vector<uint8_t> written = CTransientListFile::ToBytes(SampleHeader(), SampleList(name));
    // Second record: tag (2) and nine doubles, then the name's prefix.
    const size_t namePosition = 176 + 2 + 24 + 113 + 2 + 9 * 8;
    ASSERT_GT(written.size(), namePosition + 3);
    // 0xFF marks the long form, followed by 0x012C = 300 in little-endian order.
    EXPECT_EQ(written[namePosition], 0xFF);
    EXPECT_EQ(written[namePosition + 1], 0x2C);
    EXPECT_EQ(written[namePosition + 2], 0x01);
    EXPECT_EQ(std::string(written.begin() + namePosition + 3, written.begin() + namePosition + 303), name);

    // No source takes such a name: reading refuses it.
    TransientEditorHeader header;
    CTransientList list;
    try {
        CTransientListFile::FromBytes(written, header, list);
        FAIL() << "accepted";
    } catch (const TransientFileValueError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "the file names waveform \"" + name + "\" which is not a valid waveform name");
    }
    // The name is refused before anything is stored, so the fresh list keeps 0 steps.
    EXPECT_EQ(list.GetStepCount(), 0);
}

TEST(TransientListFile, FewerFlagsReplaceOnlyTheFirstOnes)
{
    std::vector<uint8_t> bytes = ExpectedSampleFile();
    // Cut the flag block down to three flags 0, 0, 0.
    const size_t flagCount = bytes.size() - 4 - 64 - 4;
    bytes.resize(flagCount);
    Bytes tail;
    tail.I32(3).I32(0).I32(0).I32(0).I32(5);
    bytes.insert(bytes.end(), tail.data.begin(), tail.data.end());

    TransientEditorHeader header;
    CTransientList list;
    CTransientListFile::FromBytes(bytes, header, list);
    // Only codes 0 to 2 take the file's zeros; codes 3 to 15 keep the fresh list's value of 1.
    for (int code = 0; code < 16; ++code)
        EXPECT_EQ(list.ListParams()[static_cast<size_t>(code)], code < 3 ? 0 : 1) << code;
    EXPECT_EQ(list.GetRepeatCount(), 5);
}

struct Refusal {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> mutate;
    const char* message;
};

void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) { std::memcpy(bytes.data() + at, &value, 2); }
void Put32(std::vector<uint8_t>& bytes, size_t at, int32_t value) { std::memcpy(bytes.data() + at, &value, 4); }
void PutDouble(std::vector<uint8_t>& bytes, size_t at, double value) { std::memcpy(bytes.data() + at, &value, 8); }

// Header fields: two int32, nine doubles, then the int32 fields.
constexpr size_t kRepeatTimes = 84;
// After table shown at 80, repeat times at 84 and the step at 88.
constexpr size_t kOffset = 92;
// After the 8-byte offset double at 92.
constexpr size_t kMode = 100;

// The list part begins after the 176-byte header with the 16-bit step count; the first record
// starts 2 bytes later, at 178.
constexpr size_t kListStart = 176;
constexpr size_t kFirstRecord = kListStart + 2;
// 178 + 24 + 113 = 315, the second record's tag.
constexpr size_t kSecondRecord = kFirstRecord + 24 + 113;
// 315 + 2 + 110 = 427, the flag count.
constexpr size_t kFlagCount = kSecondRecord + 2 + 110;
// The first step's numbers after its class record: peak current, dc offset,
// duration, frequency slew, phase, frequency, voltage, ...
constexpr size_t kFirstValues = kFirstRecord + 24;
// Tag and nine doubles lead to the length byte; the name's characters start one byte further on.
constexpr size_t kSecondName = kSecondRecord + 2 + 9 * 8;

class TransientListFileRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(TransientListFileRefusal, ThrowsAndChangesNothing)
{
    // Each case breaks one spot in the sample file. The read must throw an ArchiveError with
    // exactly that message and leave the header and list unchanged.
    std::vector<uint8_t> bytes = ExpectedSampleFile();
    GetParam().mutate(bytes);
    TransientEditorHeader header;
    CTransientList list;
    PrepareTarget(header, list);
    const Snapshot before(header, list);
    try {
        CTransientListFile::FromBytes(bytes, header, list);
        FAIL() << "accepted";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
    EXPECT_EQ(Snapshot(header, list), before);
}

// Positions in the messages are absolute offsets (178 first record, 315 second tag, 427 flag
// count, 495 repeat count). Step numbers in value messages are one-based. OtherClass overwrites
// byte 178 + 6 + 17, the last character of the class name.
INSTANTIATE_TEST_SUITE_P(
    Files, TransientListFileRefusal,
    testing::Values(
        Refusal{"OtherClass", [](auto& b) { b[kFirstRecord + 6 + 17] = 'X'; },
                "Unexpected class \"CTransientListSteX\" at byte 178; expected \"CTransientListStep\"."},
        Refusal{"Schema723", [](auto& b) { Put16(b, kFirstRecord + 2, 723); },
                "Unsupported schema 723 of class \"CTransientListStep\" at byte 178; expected 724."},
        Refusal{"SeventeenFlags", [](auto& b) { Put32(b, kFlagCount, 17); },
                "The flag count 17 at byte 427 is outside 0 to 16."},
        Refusal{"NegativeFlagCount", [](auto& b) { Put32(b, kFlagCount, -1); },
                "The flag count -1 at byte 427 is outside 0 to 16."},
        Refusal{"FirstRecordRefersToAnUnknownClass", [](auto& b) { Put16(b, kFirstRecord, 0x8001); },
                "Bad class reference 1 at byte 178."},
        Refusal{"ObjectBackReference", [](auto& b) { Put16(b, kSecondRecord, 0x0002); },
                "Unexpected object reference 2 at byte 315."},
        Refusal{"StepCountBeyondTheFile", [](auto& b) { Put16(b, kListStart, 4); },
                "The step count 4 at byte 176 is larger than the file can hold."},
        Refusal{"HugeStepCount",
                [](auto& b) {
                    // 0xFFFF switches the step count to a following 32-bit value, here 0x7FFFFFFF.
                    // It must be refused as larger than the file can hold.
                    Put16(b, kListStart, 0xFFFF);
                    const uint8_t big[] = {0xFF, 0xFF, 0xFF, 0x7F};
                    b.insert(b.begin() + kListStart + 2, big, big + 4);
                },
                "The step count 2147483647 at byte 176 is larger than the file can hold."},
        Refusal{"NoRepeatCount", [](auto& b) { b.resize(b.size() - 1); },
                "Unexpected end of file reading a 32-bit value at byte 495."},
        Refusal{"Empty", [](auto& b) { b.clear(); }, "Unexpected end of file reading a 32-bit value at byte 0."},
        // Files that read but hold values the editor cannot take.
        Refusal{"WaveformNameWithACommand", [](auto& b) { b[kSecondName + 3] = ';'; },
                "the file names waveform \"US;R1\" which is not a valid waveform name"},
        Refusal{"InfiniteDuration", [](auto& b) { PutDouble(b, kFirstValues + 16, HUGE_VAL); },
                "step 1: Step Duration (s) is inf, which is not a finite number"},
        Refusal{"NegativeDuration", [](auto& b) { PutDouble(b, kFirstValues + 16, -1); },
                "step 1: Step Duration (s) is -1, which is below 0"},
        Refusal{"NegativeSlew", [](auto& b) { PutDouble(b, kFirstValues + 24, -5); },
                "step 1: Freq Slew (Hz/s) is -5, which is below 0"},
        Refusal{"NaNSlew", [](auto& b) { PutDouble(b, kFirstValues + 24, std::nan("")); },
                "step 1: Freq Slew (Hz/s) is nan, which is not a finite number"},
        Refusal{"NaNVoltage", [](auto& b) { PutDouble(b, kFirstValues + 48, std::nan("")); },
                "step 1: Volts (V) is nan, which is not a finite number"},
        Refusal{"InfinitePhase", [](auto& b) { PutDouble(b, kFirstValues + 32, -HUGE_VAL); },
                "step 1: Phase (deg) is -inf, which is not a finite number"},
        Refusal{"RepeatCountZero", [](auto& b) { Put32(b, kRepeatTimes, 0); },
                "the repeat count is 0; it must be 1 to 200000000"},
        Refusal{"RepeatCountNegative", [](auto& b) { Put32(b, kRepeatTimes, -4); },
                "the repeat count is -4; it must be 1 to 200000000"},
        Refusal{"ListRepeatCountZero", [](auto& b) { Put32(b, b.size() - 4, 0); },
                "the list's repeat count is 0; it must be 1 or more"},
        Refusal{"ModeThree", [](auto& b) { Put32(b, kMode, 3); }, "the execution mode is 3; it must be 0 to 2"},
        Refusal{"ModeNegative", [](auto& b) { Put32(b, kMode, -1); }, "the execution mode is -1; it must be 0 to 2"},
        Refusal{"InfiniteOffset", [](auto& b) { PutDouble(b, kOffset, HUGE_VAL); },
                "the measurement offset is inf s, which is not a finite number"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(TransientListFile, EveryTruncationIsRefusedWithoutChanges)
{
    const std::vector<uint8_t> full = ExpectedSampleFile();
    // Every prefix from 0 to 498 bytes must throw through the pointer-and-size overload and leave
    // the target as it was.
    for (size_t size = 0; size < full.size(); ++size) {
        TransientEditorHeader header;
        CTransientList list;
        PrepareTarget(header, list);
        const Snapshot before(header, list);
        EXPECT_THROW(CTransientListFile::FromBytes(full.data(), size, header, list), ArchiveError) << size;
        EXPECT_EQ(Snapshot(header, list), before) << size;
    }
}

TEST(TransientListFile, FilesOnDisk)
{
    // Files go under the test framework's temporary folder.
    const auto folder = std::filesystem::path(testing::TempDir()) / "tls_files";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "list.tls").string();
    CTransientListFile::Write(path, SampleHeader(), SampleList());
    EXPECT_EQ(ReadFileBytes(path), ExpectedSampleFile());

    TransientEditorHeader header;
    CTransientList list;
    CTransientListFile::Read(path, header, list);
    EXPECT_EQ(list.GetRepeatCount(), 5);

    // A missing file and an unreachable folder both throw ArchiveError, and the failed write
    // leaves the list read just before unchanged.
    EXPECT_THROW(CTransientListFile::Read((folder / "missing.tls").string(), header, list), ArchiveError);
    EXPECT_THROW(CTransientListFile::Write((folder / "no" / "such.tls").string(), header, list), ArchiveError);
    EXPECT_EQ(list.GetRepeatCount(), 5);
}

} // namespace
