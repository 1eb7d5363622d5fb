/*
 * ArchiveWriter appends little-endian values to an in-memory byte vector, and ArchiveReader walks
 * a borrowed buffer with a position, checking every read with Require before it touches the bytes.
 * Both sides number classes and objects the same way, so a class name is written once and later
 * objects of that class refer back to its index. The reader accepts only the exact class and
 * schema its caller expects. ReadFileBytes and WriteFileBytesAtomically move whole buffers between
 * disk and memory and report each failure as ArchiveError.
 */
#include "platform/Archive.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "platform/Format.h"

namespace {
// A tag of 0xFFFF starts a new class record; a tag with the top bit set refers to an earlier
// class, whose index is in the low 15 bits.
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTagFlag = 0x8000;
constexpr uint16_t kWideStringMarker = 0xFFFE;

// Lets unique_ptr close the stream on every exit from ReadFileBytes, the throws included.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
} // namespace

void ArchiveWriter::WriteByte(uint8_t value) { m_bytes.push_back(value); }

void ArchiveWriter::WriteUInt16(uint16_t value)
{
    // Low byte first: 0x1234 becomes the bytes 34 12.
    WriteByte(static_cast<uint8_t>(value));
    WriteByte(static_cast<uint8_t>(value >> 8));
}

void ArchiveWriter::WriteUInt32(uint32_t value)
{
    WriteUInt16(static_cast<uint16_t>(value));
    WriteUInt16(static_cast<uint16_t>(value >> 16));
}

void ArchiveWriter::WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }

// The double's IEEE-754 bits are copied out unchanged and written as two little-endian 32-bit
// halves, low half first, eight bytes in all.
void ArchiveWriter::WriteDouble(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteUInt32(static_cast<uint32_t>(bits));
    WriteUInt32(static_cast<uint32_t>(bits >> 32));
}

void ArchiveWriter::WriteString(const std::string& text)
{
    const size_t length = text.size();
    // Example: a 300-byte text gets FF then 2C 01; a 70000-byte text gets FF, FF FF, then its
    // 32-bit length. Lengths 0xFFFE and 0xFFFF both take the last branch.
    if (length < 0xFF) {
        WriteByte(static_cast<uint8_t>(length));
    } else if (length < kWideStringMarker) {
        WriteByte(0xFF);
        WriteUInt16(static_cast<uint16_t>(length));
    } else {
        WriteByte(0xFF);
        WriteUInt16(0xFFFF);
        WriteUInt32(static_cast<uint32_t>(length));
    }
    // No terminator follows; the reader relies on the prefix alone.
    WriteBytes(text.data(), length);
}

void ArchiveWriter::WriteBytes(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
}

void ArchiveWriter::WriteCount(uint32_t count)
{
    // Example: 10 gives 0A 00; 70000 gives FF FF then 70 11 01 00.
    if (count < 0xFFFF) {
        WriteUInt16(static_cast<uint16_t>(count));
    } else {
        WriteUInt16(0xFFFF);
        WriteUInt32(count);
    }
}

void ArchiveWriter::WriteObjectTag(const std::string& className, uint16_t schema)
{
    // m_classIndex and m_nextIndex must advance exactly as ReadObjectTag advances the reader's
    // table, or later back-references would name the wrong entry.
    auto known = m_classIndex.find(className);
    if (known != m_classIndex.end()) {
        WriteUInt16(static_cast<uint16_t>(kClassTagFlag | known->second));
    } else {
        WriteUInt16(kNewClassTag);
        WriteUInt16(schema);
        WriteUInt16(static_cast<uint16_t>(className.size()));
        WriteBytes(className.data(), className.size());
        // Trace from a fresh writer: class A gets index 1 and its object 2; a second A object
        // writes 0x8001 and takes 3; a new class B then gets 4.
        m_classIndex[className] = m_nextIndex++;
    }
    ++m_nextIndex; // the object itself takes the next index
}

ArchiveReader::ArchiveReader(const uint8_t* data, size_t size) : m_data(data), m_size(size)
{
    // Fills index 0, which no tag uses, so a class's position in m_classByIndex equals its index.
    m_classByIndex.emplace_back();
}

ArchiveReader::ArchiveReader(const std::vector<uint8_t>& bytes) : ArchiveReader(bytes.data(), bytes.size()) {}

void ArchiveReader::Require(size_t count, const char* what) const
{
    // Compared against the remaining space rather than m_pos + count, so a huge count from a
    // corrupt length cannot overflow; m_pos never exceeds m_size.
    if (count > m_size - m_pos)
        throw ArchiveError(Format("Unexpected end of file reading %s at byte %zu.", what, m_pos));
}

uint8_t ArchiveReader::ReadByte()
{
    Require(1, "a byte");
    return m_data[m_pos++];
}

uint16_t ArchiveReader::ReadUInt16()
{
    Require(2, "a 16-bit value");
    const uint16_t value = static_cast<uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    m_pos += 2;
    return value;
}

uint32_t ArchiveReader::ReadUInt32()
{
    Require(4, "a 32-bit value");
    uint32_t value = 0;
    // Builds from the highest byte down: bytes 01 02 03 04 give 0x04030201.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | m_data[m_pos + static_cast<size_t>(i)];
    m_pos += 4;
    return value;
}

int32_t ArchiveReader::ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }

double ArchiveReader::ReadDouble()
{
    // Checks all eight bytes first, so a short buffer is reported as a double rather than as its
    // second half.
    Require(8, "a double");
    const uint64_t low = ReadUInt32();
    const uint64_t high = ReadUInt32();
    const uint64_t bits = low | (high << 32);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string ArchiveReader::ReadString()
{
    // Mirrors WriteString's three prefix forms; a 16-bit 0xFFFE after FF throws instead of being
    // read as a length.
    size_t length = ReadByte();
    if (length == 0xFF) {
        length = ReadUInt16();
        if (length == kWideStringMarker)
            throw ArchiveError(Format("Wide strings are not supported (byte %zu).", m_pos));
        if (length == 0xFFFF)
            length = ReadUInt32();
    }
    Require(length, "a string");
    std::string text(reinterpret_cast<const char*>(m_data + m_pos), length);
    m_pos += length;
    return text;
}

void ArchiveReader::ReadBytes(void* out, size_t size)
{
    Require(size, "a block");
    std::memcpy(out, m_data + m_pos, size);
    m_pos += size;
}

uint32_t ArchiveReader::ReadCount()
{
    const uint16_t shortCount = ReadUInt16();
    return shortCount != 0xFFFF ? shortCount : ReadUInt32();
}

// Accepted tags are a new class record for exactly className and schema, or a back-reference to a
// class already read under that name; anything else throws with the tag's byte position.
void ArchiveReader::ReadObjectTag(const std::string& className, uint16_t schema)
{
    const size_t tagPosition = m_pos;
    const uint16_t tag = ReadUInt16();
    std::string name;
    if (tag == kNewClassTag) {
        const uint16_t fileSchema = ReadUInt16();
        const uint16_t nameLength = ReadUInt16();
        Require(nameLength, "a class name");
        name.assign(reinterpret_cast<const char*>(m_data + m_pos), nameLength);
        m_pos += nameLength;
        if (name != className)
            throw ArchiveError(Format("Unexpected class \"%s\" at byte %zu; expected \"%s\".", name.c_str(), tagPosition,
                                      className.c_str()));
        if (fileSchema != schema)
            throw ArchiveError(Format("Unsupported schema %u of class \"%s\" at byte %zu; expected %u.", fileSchema,
                                      name.c_str(), tagPosition, schema));
        // Grows the table so index m_nextIndex exists; the object indices skipped in between stay
        // empty strings.
        m_classByIndex.resize(m_nextIndex + 1);
        m_classByIndex[m_nextIndex++] = name;
    } else if (tag & kClassTagFlag) {
        const uint32_t index = tag & ~kClassTagFlag;
        // An empty entry means index 0 or an object's index, not a class, so it is rejected like
        // an out-of-range one.
        if (index >= m_classByIndex.size() || m_classByIndex[index].empty())
            throw ArchiveError(Format("Bad class reference %u at byte %zu.", index, tagPosition));
        if (m_classByIndex[index] != className)
            throw ArchiveError(Format("Unexpected class \"%s\" at byte %zu; expected \"%s\".",
                                      m_classByIndex[index].c_str(), tagPosition, className.c_str()));
    } else {
        // A tag without the top bit would refer back to an earlier object; such tags are not
        // accepted.
        throw ArchiveError(Format("Unexpected object reference %u at byte %zu.", tag, tagPosition));
    }
    ++m_nextIndex; // the object itself takes the next index
}

std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    // C stdio rather than a stream: a stream buffer throws its own exception
    // type when a read fails (a directory, an I/O error), which callers that
    // expect ArchiveError would not catch.
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throw ArchiveError(Format("Cannot open \"%s\": %s.", path.c_str(), std::strerror(errno)));
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t count;
    // Reads in 64 KiB chunks until fread returns 0, which happens at end of file and on error
    // alike.
    while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        bytes.insert(bytes.end(), buffer, buffer + count);
    // ferror tells those two apart; an empty file yields an empty vector.
    if (std::ferror(file.get()))
        throw ArchiveError(Format("Cannot read \"%s\": %s.", path.c_str(), std::strerror(errno)));
    return bytes;
}

void WriteFileBytesAtomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The temporary sits beside path, e.g. data.set.tmp4711, so the rename stays in one directory;
    // the process id keeps two running programs from sharing one temporary.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        throw ArchiveError(Format("Cannot create \"%s\": %s.", temporary.c_str(), std::strerror(errno)));
    // An empty vector skips fwrite and counts as written, leaving an empty file.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fsync after fflush puts the data on disk before the rename makes it visible under path.
    const bool flushed = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    const bool closed = std::fclose(file) == 0;
    if (!written || !flushed || !closed) {
        // errno is saved before std::remove, which may overwrite it.
        const int error = errno;
        std::remove(temporary.c_str());
        throw ArchiveError(Format("Cannot write \"%s\": %s.", path.c_str(), std::strerror(error)));
    }
    // rename replaces an existing file in one step; when it fails the old file stays as it was and
    // the temporary is removed.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        std::remove(temporary.c_str());
        throw ArchiveError(Format("Cannot replace \"%s\": %s.", path.c_str(), std::strerror(error)));
    }
}
