#pragma once
// Reader and writer of the framework archive that every binary file of the
// program uses (*.set, *.tls, *.wfm, *.mpf): little-endian integers, IEEE-754
// doubles, length-prefixed 8-bit strings and object arrays with class records.
//
// The string length prefix has three forms: one byte below 255; 0xFF and a
// 16-bit length below 0xFFFE; 0xFF, 0xFFFF and a 32-bit length beyond. 0xFFFE
// is never written as a length because the framework reserved it as the
// marker of a wide string.
//
// Every read checks its bounds and throws ArchiveError on truncated or
// inconsistent data, so a reader never reads past the buffer.

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ArchiveWriter {
public:
    void WriteByte(uint8_t value);
    void WriteUInt16(uint16_t value);
    void WriteInt32(int32_t value);
    void WriteUInt32(uint32_t value);
    void WriteDouble(double value);
    void WriteString(const std::string& text);
    void WriteBytes(const void* data, size_t size);

    // The element count in front of an object array: 16-bit below 0xFFFF,
    // otherwise 0xFFFF followed by a 32-bit count.
    void WriteCount(uint32_t count);
    // The record in front of one object: a new class gets 0xFFFF, its schema
    // and its name; a class written before gets 0x8000 | its index. Indices
    // count classes and objects from 1 in the order they are first written.
    void WriteObjectTag(const std::string& className, uint16_t schema);

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    std::map<std::string, uint32_t> m_classIndex;
    uint32_t m_nextIndex = 1;
};

class ArchiveReader {
public:
    ArchiveReader(const uint8_t* data, size_t size);
    explicit ArchiveReader(const std::vector<uint8_t>& bytes);
    // The reader does not own its bytes: a temporary would dangle.
    explicit ArchiveReader(std::vector<uint8_t>&&) = delete;

    uint8_t ReadByte();
    uint16_t ReadUInt16();
    int32_t ReadInt32();
    uint32_t ReadUInt32();
    double ReadDouble();
    std::string ReadString();
    void ReadBytes(void* out, size_t size);

    uint32_t ReadCount();
    // Reads the record in front of one object and checks that it names
    // className with the given schema; throws ArchiveError otherwise.
    void ReadObjectTag(const std::string& className, uint16_t schema);

    size_t Position() const { return m_pos; }
    size_t Remaining() const { return m_size - m_pos; }
    bool AtEnd() const { return m_pos == m_size; }

private:
    void Require(size_t count, const char* what) const;

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    std::vector<std::string> m_classByIndex; // index 0 unused
    uint32_t m_nextIndex = 1;
};

// Reads a whole file into memory; throws ArchiveError with the system's text
// when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
// Writes the bytes to a temporary file beside path and renames it over path,
// so a failed save never leaves a half-written file. Throws ArchiveError.
void WriteFileBytesAtomically(const std::string& path, const std::vector<uint8_t>& bytes);
