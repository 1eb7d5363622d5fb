/*
 * Checks the modulation profile format byte for byte: expected bytes are built by hand with Bytes,
 * compared with ToBytes, then read back with FromBytes or Read. Refused input of any kind must
 * return its status with a detail text and leave the caller's steps as they were.
 */
#include "tests/ModulationProfileFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "HandBuiltBytes.h"
#include "platform/Archive.h"

namespace {

// The default-constructed third row is written as a full record, so a round trip yields three
// steps.
std::vector<ModulationStep> ThreeSteps()
{
    return {
        {2.0, 2.0, 2.0, 2.0, 60.0, MOD_TYPE_AM, SWEEP_NONE},
        {1.0, 100.0, 0.5, 1.5, 10.0, MOD_TYPE_FM, SWEEP_LOG},
        {}, // the table's trailing row is saved as a step too
    };
}

TEST(ModulationStep, DefaultsOfANewRecord)
{
    const ModulationStep step;
    EXPECT_EQ(step, (ModulationStep{2.0, 2.0, 1.0, 1.0, 0.0, MOD_TYPE_AM, SWEEP_NONE}));
}

TEST(ModulationProfileFile, ThreeStepsAre180BytesInTheRecordLayout)
{
    Bytes b;
    // Header: a length byte of 31, the 31 title characters, then the step count. Each step is five
    // doubles and two ints, 48 bytes, so 36 + 3 × 48 = 180.
    b.U8(31).Text("ZQ AC Source Modulation profile").I32(3);
    // The enums appear as the numbers written here: AM 1, FM 2, no sweep 0, log 2.
    b.F64(2).F64(2).F64(2).F64(2).F64(60).I32(1).I32(0);
    b.F64(1).F64(100).F64(0.5).F64(1.5).F64(10).I32(2).I32(2);
    b.F64(2).F64(2).F64(1).F64(1).F64(0).I32(1).I32(0);

    const std::vector<uint8_t> written = CModulationProfileFile::ToBytes(ThreeSteps());
    EXPECT_EQ(written.size(), 180u);
    EXPECT_EQ(written, b.data);
    // No steps still gives the 36-byte header and count.
    EXPECT_EQ(CModulationProfileFile::ToBytes({}).size(), 36u);

    // One step beforehand shows that reading replaces the list instead of appending to it.
    std::vector<ModulationStep> steps{ModulationStep()};
    ASSERT_EQ(CModulationProfileFile::FromBytes(written, steps), ModulationFileStatus::Ok);
    EXPECT_EQ(steps, ThreeSteps());
}

std::vector<uint8_t> WithCount(int32_t count)
{
    std::vector<uint8_t> bytes = CModulationProfileFile::ToBytes(ThreeSteps());
    // The count sits right after the 32-byte title block and is copied in host byte order.
    std::memcpy(bytes.data() + 32, &count, 4);
    return bytes;
}

TEST(ModulationProfileFile, RefusedFilesLeaveTheProfileUnchanged)
{
    std::vector<uint8_t> otherHeader = CModulationProfileFile::ToBytes(ThreeSteps());
    otherHeader[4] = 'a'; // "ZQ aC ..."
    Bytes b;
    b.U8(32).Text("ZQ AC Source Modulation profiles").I32(0);

    // Counts of 4, -1 and the largest int don't match the three records that follow, so they are
    // invalid data rather than a wrong header.
    const std::pair<std::vector<uint8_t>, ModulationFileStatus> cases[] = {
        {otherHeader, ModulationFileStatus::WrongHeader},
        {b.data, ModulationFileStatus::WrongHeader},
        {{}, ModulationFileStatus::WrongHeader},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, ModulationFileStatus::WrongHeader},
        {WithCount(4), ModulationFileStatus::InvalidData},
        {WithCount(-1), ModulationFileStatus::InvalidData},
        {WithCount(0x7FFFFFFF), ModulationFileStatus::InvalidData},
    };
    for (const auto& [bytes, status] : cases) {
        std::vector<ModulationStep> steps{ModulationStep(), ModulationStep()};
        std::string detail;
        EXPECT_EQ(CModulationProfileFile::FromBytes(bytes, steps, &detail), status) << bytes.size();
        EXPECT_FALSE(detail.empty());
        EXPECT_EQ(steps.size(), 2u);
    }

    const std::vector<uint8_t> full = CModulationProfileFile::ToBytes(ThreeSteps());
    // Every cut-off length is tried: under 32 bytes the title itself is short, and from 32 on the
    // count or a record is.
    for (size_t size = 0; size < full.size(); ++size) {
        std::vector<ModulationStep> steps{ModulationStep()};
        const ModulationFileStatus expected =
            size < 32 ? ModulationFileStatus::WrongHeader : ModulationFileStatus::InvalidData;
        EXPECT_EQ(CModulationProfileFile::FromBytes(full.data(), size, steps), expected) << size;
        EXPECT_EQ(steps, std::vector<ModulationStep>{ModulationStep()}) << size;
    }
}

TEST(ModulationProfileFile, FilesOnDisk)
{
    const auto folder = std::filesystem::path(testing::TempDir()) / "mpf_files";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "profile.mpf").string();
    ASSERT_EQ(CModulationProfileFile::Write(path, ThreeSteps()), ModulationFileStatus::Ok);
    EXPECT_EQ(std::filesystem::file_size(path), 180u);
    std::vector<ModulationStep> steps;
    ASSERT_EQ(CModulationProfileFile::Read(path, steps), ModulationFileStatus::Ok);
    EXPECT_EQ(steps, ThreeSteps());

    // Neither failure may touch steps, which is checked against the profile read before.
    EXPECT_EQ(CModulationProfileFile::Read((folder / "missing.mpf").string(), steps),
              ModulationFileStatus::CannotOpen);
    EXPECT_EQ(CModulationProfileFile::Write((folder / "no" / "such.mpf").string(), steps),
              ModulationFileStatus::CannotOpen);
    EXPECT_EQ(steps, ThreeSteps());
}

} // namespace
