/*
 * Decodes uncompressed BMP data, with or without the 14-byte file header, into a BitmapImage that
 * keeps the raw rows and the colour table. LoadBitmapFile reads the whole file into memory and
 * passes it to LoadBitmapData, and PixelAt decodes one pixel on demand. Each offset and size is
 * checked against the buffer before copying. Both loaders start with FreeBitmap, so a rejected
 * input leaves nothing loaded.
 */
#include "ui/print/BitmapFile.h"

#include <cstdio>
#include <memory>

namespace {

// Little-endian readers; the caller must make sure 2 or 4 bytes are available.
uint32_t U16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
// A signed read for the info header's width and height; non-positive values, including negative
// (top-down) heights, are rejected below.
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kUncompressed = 0;

} // namespace

uint32_t BitmapImage::PixelAt(int x, int y) const
{
    // Rows are stored bottom-up, so y = 0 reads the last stored row; e.g. with height 10 and
    // stride 8, y = 0 starts at byte 72.
    const size_t row = static_cast<size_t>(height - 1 - y) * stride;
    const uint8_t* p = bits.data() + row;
    const size_t ux = static_cast<size_t>(x);
    size_t index = 0;
    switch (bitCount) {
    case 1:
        // The leftmost pixel is in the byte's high bit; x = 9 reads byte 1, bit 6.
        index = (p[ux / 8] >> (7 - ux % 8)) & 1;
        break;
    case 4:
        // Even x is in the high nibble, odd x in the low one.
        index = (p[ux / 2] >> (ux % 2 ? 0 : 4)) & 0xF;
        break;
    case 8:
        index = p[ux];
        break;
    case 24:
        // Bytes are stored blue, green, red, so the result is 0x00RRGGBB.
        return static_cast<uint32_t>(p[ux * 3]) | (static_cast<uint32_t>(p[ux * 3 + 1]) << 8) |
               (static_cast<uint32_t>(p[ux * 3 + 2]) << 16);
    default: // 32: blue, green, red, unused
        return U32(p + ux * 4) & 0xFFFFFF;
    }
    // An index beyond the colour table gives black.
    return index < colours.size() ? colours[index] : 0;
}

bool CBitmapFile::LoadBitmapData(const uint8_t* data, size_t size)
{
    FreeBitmap();
    // The file header is optional: without "BM" the information header
    // starts at the first byte and the pixels follow the colour table.
    size_t base = 0;
    bool haveBitsOffset = false;
    uint64_t bitsOffset = 0;
    if (size >= kFileHeaderSize && data[0] == 'B' && data[1] == 'M') {
        base = kFileHeaderSize;
        haveBitsOffset = true;
        // The file header's 32-bit value at byte 10 is where the pixel rows start.
        bitsOffset = U32(data + 10);
    }
    // size - base cannot wrap here, because base is 14 only when size is at least 14.
    if (size - base < 4)
        return false;
    const uint32_t headerSize = U32(data + base);
    // Only the 12-byte core header and the 40-byte info header are accepted.
    if ((headerSize != kCoreHeaderSize && headerSize != kInfoHeaderSize) || size - base < headerSize)
        return false;

    const uint8_t* h = data + base;
    int64_t width = 0;
    int64_t height = 0;
    uint32_t bitCount = 0;
    uint32_t compression = kUncompressed;
    uint32_t coloursUsed = 0;
    if (headerSize == kCoreHeaderSize) {
        // The core header has 16-bit width and height and no compression or colour count.
        width = U16(h + 4);
        height = U16(h + 6);
        bitCount = U16(h + 10);
    } else {
        width = I32(h + 4);
        height = I32(h + 8);
        bitCount = U16(h + 14);
        compression = U32(h + 16);
        coloursUsed = U32(h + 32);
    }
    if (compression != kUncompressed || width <= 0 || height <= 0)
        return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return false;
    // Caps width × height at kMaxPixels before anything is allocated.
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxPixels)
        return false;

    uint64_t colourCount = coloursUsed;
    // Zero means a full table: 2, 16 or 256 entries for 1, 4 or 8 bits, and none for 24 or 32
    // bits.
    if (colourCount == 0)
        colourCount = bitCount <= 8 ? (1u << bitCount) : 0;
    // A table longer than the indexes can reach, or than 256 entries for
    // the direct-colour formats, disagrees with the format.
    if (colourCount > (bitCount <= 8 ? (1u << bitCount) : 256u))
        return false;
    // Core tables hold 3-byte entries; info tables hold 4 (blue, green, red, reserved).
    const uint64_t entrySize = headerSize == kCoreHeaderSize ? 3 : 4;
    const uint64_t tableStart = base + headerSize;
    const uint64_t tableEnd = tableStart + colourCount * entrySize;
    if (tableEnd > size)
        return false;

    // Rows are padded to 4 bytes; e.g. width 10 at 24 bits gives (240 + 31) / 32 * 4 = 32 bytes.
    const uint64_t stride = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
    const uint64_t imageSize = stride * static_cast<uint64_t>(height);
    if (!haveBitsOffset)
        bitsOffset = tableEnd;
    // Testing bitsOffset > size first keeps size - bitsOffset from wrapping, and the pixels may
    // not start inside the headers.
    if (bitsOffset < tableStart || bitsOffset > size || imageSize > size - bitsOffset)
        return false;

    BitmapImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.bitCount = static_cast<int>(bitCount);
    image.stride = static_cast<size_t>(stride);
    image.colours.reserve(static_cast<size_t>(colourCount));
    for (uint64_t i = 0; i < colourCount; ++i) {
        const uint8_t* entry = data + tableStart + i * entrySize;
        // Entries are blue, green, red, so each colour becomes 0x00RRGGBB, as PixelAt returns for
        // the direct formats.
        image.colours.push_back(static_cast<uint32_t>(entry[0]) | (static_cast<uint32_t>(entry[1]) << 8) |
                                (static_cast<uint32_t>(entry[2]) << 16));
    }
    image.bits.assign(data + bitsOffset, data + bitsOffset + imageSize);
    m_image = std::move(image);
    m_loaded = true;
    return true;
}

bool CBitmapFile::LoadBitmapFile(const std::string& path)
{
    FreeBitmap();
    // The unique_ptr closes the file on every return.
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        return false;
    std::vector<uint8_t> data;
    uint8_t buffer[65536];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, file.get())) {
        // Reading fails as soon as the total would pass kMaxFileBytes, before the vector grows.
        if (data.size() + n > kMaxFileBytes)
            return false;
        data.insert(data.end(), buffer, buffer + n);
    }
    // A read error, as distinct from end of file, fails the load.
    if (std::ferror(file.get()))
        return false;
    return LoadBitmapData(data.data(), data.size());
}
