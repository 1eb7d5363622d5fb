#pragma once
// Small .bmp files built field by field for the reader's tests.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "HandBuiltBytes.h"

struct BmpSpec {
    int32_t width = 3;
    int32_t height = 2;
    uint16_t bitCount = 4;
    uint32_t compression = 0;
    uint32_t headerSize = 40;       // 12 writes the core header
    uint32_t coloursUsed = 3;       // written in the header (40-byte form)
    std::vector<uint32_t> colours = {0x000000, 0xFF0000, 0x00FF00}; // 0xRRGGBB
    std::vector<std::vector<uint8_t>> rows = {{0x12, 0x00}, {0x01, 0x20}}; // bottom row first, unpadded
    bool fileHeader = true;
    int64_t bitsOffsetAdjust = 0;   // added to the true offset in the file header
    size_t dropTail = 0;            // bytes cut off the end
};

inline std::vector<uint8_t> BuildBmp(const BmpSpec& s)
{
    // Headers may claim huge widths; the rows written stay small.
    const size_t stride =
        std::min<size_t>((static_cast<size_t>(s.width > 0 ? s.width : 1) * s.bitCount + 31) / 32 * 4, 64);
    Bytes info;
    if (s.headerSize == 12) {
        info.I32(12).U16(static_cast<uint16_t>(s.width)).U16(static_cast<uint16_t>(s.height)).U16(1).U16(s.bitCount);
        for (uint32_t c : s.colours)
            info.U8(c & 0xFF).U8((c >> 8) & 0xFF).U8((c >> 16) & 0xFF);
    } else {
        info.I32(static_cast<int32_t>(s.headerSize)).I32(s.width).I32(s.height).U16(1).U16(s.bitCount);
        info.I32(static_cast<int32_t>(s.compression)).I32(0).I32(2835).I32(2835);
        info.I32(static_cast<int32_t>(s.coloursUsed)).I32(0);
        for (size_t i = 40; i < s.headerSize; ++i)
            info.U8(0);
        for (uint32_t c : s.colours)
            info.U8(c & 0xFF).U8((c >> 8) & 0xFF).U8((c >> 16) & 0xFF).U8(0);
    }
    Bytes pixels;
    for (const auto& row : s.rows) {
        for (size_t i = 0; i < stride; ++i)
            pixels.U8(i < row.size() ? row[i] : 0);
    }
    Bytes file;
    if (s.fileHeader) {
        const int64_t offset = 14 + static_cast<int64_t>(info.data.size()) + s.bitsOffsetAdjust;
        file.Text("BM").I32(static_cast<int32_t>(14 + info.data.size() + pixels.data.size())).I32(0);
        file.I32(static_cast<int32_t>(offset));
    }
    file.data.insert(file.data.end(), info.data.begin(), info.data.end());
    file.data.insert(file.data.end(), pixels.data.begin(), pixels.data.end());
    file.data.resize(file.data.size() - std::min(s.dropTail, file.data.size()));
    return file.data;
}
