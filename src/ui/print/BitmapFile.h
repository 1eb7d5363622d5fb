#pragma once
// The .bmp reader of the printed report's logo: uncompressed 1, 4, 8, 24 and
// 32-bit device-independent bitmaps, with or without the 14-byte file header,
// with the 40-byte information header or the old 12-byte core header (whose
// 3-byte colour entries are widened to 4 bytes).
//
// Every size in the headers is checked against the file before anything is
// read or allocated: a header that promises more pixels, colours or rows
// than the file holds, a negative height, a compressed format or a product
// that overflows makes LoadBitmapFile return false. Nothing here needs Qt;
// BitmapDraw.h turns the image into a QImage.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct BitmapImage {
    int width = 0;
    int height = 0;        // rows are stored bottom-up
    int bitCount = 0;      // 1, 4, 8, 24 or 32
    size_t stride = 0;     // bytes per stored row (a multiple of 4)
    std::vector<uint32_t> colours; // 0x00RRGGBB, the colour table
    std::vector<uint8_t> bits;     // stride x height bytes, bottom row first

    // The colour of pixel (x, y), y counted from the top; black for an index
    // beyond the colour table.
    uint32_t PixelAt(int x, int y) const;
};

class CBitmapFile {
public:
    // Largest file the reader opens, and largest image it accepts (pixels):
    // far beyond any logo, well below what a drawing could allocate safely.
    static constexpr size_t kMaxFileBytes = 64u << 20;
    static constexpr uint64_t kMaxPixels = 16u << 20;

    // Reads path into the current image; false (and no image) when the file
    // cannot be opened or is not a bitmap this reader takes.
    bool LoadBitmapFile(const std::string& path);
    // The same over bytes already in memory.
    bool LoadBitmapData(const uint8_t* data, size_t size);
    void FreeBitmap() { m_image = BitmapImage{}; m_loaded = false; }

    bool IsLoaded() const { return m_loaded; }
    const BitmapImage& Image() const { return m_image; }

private:
    BitmapImage m_image;
    bool m_loaded = false;
};
