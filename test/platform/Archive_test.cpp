/*
 * Round-trips values through ArchiveWriter, which appends to a byte vector, and ArchiveReader,
 * which reads them back in the same order, comparing exact bytes for numbers, length-prefixed
 * strings, counts and class tags. Short or inconsistent input must raise ArchiveError, and
 * whole-file reads must report open and read failures the same way.
 */
#include "platform/Archive.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Each int is cut to its low eight bits, so callers pass values from 0 to 255.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int v : values)
        bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

TEST(Archive, NumbersAreLittleEndian)
{
    ArchiveWriter writer;
    writer.WriteInt32(-2);
    writer.WriteUInt16(0x1234);
    writer.WriteDouble(1.0);
    // Numbers go least significant byte first: -2 as a 32-bit two's complement value gives FE FF
    // FF FF, 0x1234 gives 34 12, and the double 1.0 (0x3FF0000000000000) ends in F0 3F.
    EXPECT_EQ(writer.Bytes(), Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));

    ArchiveReader reader(writer.Bytes());
    EXPECT_EQ(reader.ReadInt32(), -2);
    EXPECT_EQ(reader.ReadUInt16(), 0x1234);
    EXPECT_EQ(reader.ReadDouble(), 1.0);
    EXPECT_TRUE(reader.AtEnd());
}

struct StringForm {
    size_t length;
    std::vector<uint8_t> prefix;
};

class ArchiveStringForms : public testing::TestWithParam<StringForm> {};

TEST_P(ArchiveStringForms, PrefixAndRoundTrip)
{
    const std::string text(GetParam().length, 'x');
    ArchiveWriter writer;
    writer.WriteString(text);
    const auto& bytes = writer.Bytes();
    const auto& prefix = GetParam().prefix;
    ASSERT_EQ(bytes.size(), prefix.size() + text.size());
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), bytes.begin()));

    ArchiveReader reader(bytes);
    EXPECT_EQ(reader.ReadString(), text);
    EXPECT_TRUE(reader.AtEnd());
}

// Lengths up to 254 take one prefix byte, and 0xFF escapes to a 16-bit length, so 300 = 0x012C
// gives FF 2C 01. From 65534 the further escape FF FF FF and a 32-bit length are used, so 70000 =
// 0x011170 gives 70 11 01 00.
INSTANTIATE_TEST_SUITE_P(Lengths, ArchiveStringForms,
                         testing::Values(StringForm{0, Bytes({0})}, StringForm{254, Bytes({254})},
                                         StringForm{255, Bytes({0xFF, 0xFF, 0x00})},
                                         StringForm{300, Bytes({0xFF, 0x2C, 0x01})},
                                         StringForm{65533, Bytes({0xFF, 0xFD, 0xFF})},
                                         StringForm{65534, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0, 0})},
                                         StringForm{70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0})}));

TEST(Archive, TruncatedReadsThrowWithPosition)
{
    const auto shortInt = Bytes({1, 2, 3});
    ArchiveReader intReader(shortInt);
    EXPECT_THROW(intReader.ReadInt32(), ArchiveError);

    // A string whose length claims more bytes than the file holds.
    const auto lyingString = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'});
    // The three FF bytes lead to a 32-bit length of 0x7FFFFFFF, so the prefix ends at byte 7 and
    // the one 'a' left cannot satisfy it; the message names that offset.
    ArchiveReader stringReader(lyingString);
    try {
        stringReader.ReadString();
        FAIL() << "expected ArchiveError";
    } catch (const ArchiveError& e) {
        EXPECT_STREQ(e.what(), "Unexpected end of file reading a string at byte 7.");
    }

    ArchiveReader empty(nullptr, 0);
    EXPECT_THROW(empty.ReadByte(), ArchiveError);
    EXPECT_THROW(empty.ReadDouble(), ArchiveError);
}

TEST(Archive, ObjectTagsCountClassesAndObjects)
{
    ArchiveWriter writer;
    writer.WriteCount(3);
    for (int i = 0; i < 3; ++i)
        writer.WriteObjectTag("CStep", 724);
    // The first tag writes FF FF, the schema 724 as D4 02, the name length 5 and the name; each
    // later tag of the same class is only the two bytes 01 80.
    EXPECT_EQ(writer.Bytes(), Bytes({3, 0, 0xFF, 0xFF, 0xD4, 0x02, 5, 0, 'C', 'S', 't', 'e', 'p', 0x01, 0x80, 0x01, 0x80}));

    ArchiveReader reader(writer.Bytes());
    EXPECT_EQ(reader.ReadCount(), 3u);
    for (int i = 0; i < 3; ++i)
        reader.ReadObjectTag("CStep", 724);
    EXPECT_TRUE(reader.AtEnd());
}

TEST(Archive, ObjectTagRefusals)
{
    ArchiveWriter writer;
    writer.WriteObjectTag("CStep", 723);
    ArchiveReader wrongSchema(writer.Bytes());
    EXPECT_THROW(wrongSchema.ReadObjectTag("CStep", 724), ArchiveError);
    ArchiveReader wrongName(writer.Bytes());
    EXPECT_THROW(wrongName.ReadObjectTag("COther", 723), ArchiveError);
    // These bytes have the high-bit form of the repeat tag above, but no class tag precedes them,
    // so the reader refuses them.
    const auto danglingIndex = Bytes({0x05, 0x80});
    ArchiveReader dangling(danglingIndex);
    EXPECT_THROW(dangling.ReadObjectTag("CStep", 724), ArchiveError);
}

TEST(Archive, LargeCountUsesEscape)
{
    ArchiveWriter writer;
    writer.WriteCount(0x10000);
    // A count beyond 16 bits takes FF FF and then a 32-bit value, here 0x10000 as 00 00 01 00.
    EXPECT_EQ(writer.Bytes(), Bytes({0xFF, 0xFF, 0, 0, 1, 0}));
    ArchiveReader reader(writer.Bytes());
    EXPECT_EQ(reader.ReadCount(), 0x10000u);
}

} // namespace

namespace {

TEST(ArchiveFiles, ReadFailuresAreArchiveErrors)
{
    const auto folder = std::filesystem::path(testing::TempDir()) / "archive_files";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "bytes.bin").string();
    WriteFileBytesAtomically(path, Bytes({1, 2, 0, 255}));
    EXPECT_EQ(ReadFileBytes(path), Bytes({1, 2, 0, 255}));

    const std::string missing = (folder / "missing.bin").string();
    try {
        ReadFileBytes(missing);
        FAIL() << "read a missing file";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open \"" + missing + "\": No such file or directory.");
    }
    // A folder opens but cannot be read; that too is an ArchiveError.
    try {
        ReadFileBytes(folder.string());
        FAIL() << "read a folder";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot read \"" + folder.string() + "\": Is a directory.");
    }
}

} // namespace
