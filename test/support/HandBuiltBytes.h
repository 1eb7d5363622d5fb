#pragma once
// Builds the bytes of a file by hand, field by field, in the machine's
// (little-endian) byte order, so tests compare a writer with the layout.

#include <cstdint>
#include <string>
#include <vector>

class Bytes {
public:
    Bytes& I32(int32_t v) { return Raw(&v, 4); }
    Bytes& U16(uint16_t v) { return Raw(&v, 2); }
    Bytes& U8(uint8_t v) { return Raw(&v, 1); }
    Bytes& F64(double v) { return Raw(&v, 8); }
    Bytes& Text(const std::string& text) { return Raw(text.data(), text.size()); }
    std::vector<uint8_t> data;

private:
    Bytes& Raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        data.insert(data.end(), b, b + n);
        return *this;
    }
};
