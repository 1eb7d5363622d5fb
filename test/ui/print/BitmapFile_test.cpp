/*
 * Checks that CBitmapFile turns .bmp bytes into an image whose size and pixels match what BuildBmp
 * was told to write, and that it refuses bytes whose headers disagree with their contents. Each
 * case builds bytes from a BmpSpec, loads them with LoadBitmapData and compares the result through
 * ReadPixels. Each refusal case changes one field of the default spec and also requires IsLoaded
 * to stay false.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "BmpBuilder.h"
#include "ui/print/BitmapFile.h"

namespace {

// Pixels top row first, as 0xRRGGBB.
using Pixels = std::vector<std::vector<uint32_t>>;

// Reads the image back through PixelAt with y = 0 as the top row, so expected tables are written
// in screen order while the specs store rows bottom-up.
Pixels ReadPixels(const BitmapImage& image)
{
    Pixels pixels(static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            pixels[static_cast<size_t>(y)].push_back(image.PixelAt(x, y));
    return pixels;
}

TEST(BitmapFile, ReadsEveryUncompressedFormat)
{
    const uint32_t K = 0x000000, R = 0xFF0000, G = 0x00FF00, W = 0xFFFFFF, N = 0x000080;
    struct Case {
        const char* what;
        BmpSpec spec;
        Pixels pixels;
    };
    // Each byte holds two 4-bit indices, high nibble first, so the top row's bytes 0x01 0x20 read
    // as 0, 1, 2, 0 and only the first three are pixels.
    BmpSpec fourBit; // rows stored bottom-up: top row is 0 1 2, bottom row 1 2 0
    fourBit.rows = {{0x12, 0x00}, {0x01, 0x20}};
    BmpSpec noFileHeader = fourBit;
    noFileHeader.fileHeader = false;
    // At 1 bit per pixel the 9 pixels fill one byte and the top bit of the next: the bottom row
    // 0x55 0x00 reads 0,1,0,1,0,1,0,1,0, which the two-entry table turns into W N W N W N W N W.
    BmpSpec core;
    core.headerSize = 12;
    core.bitCount = 1;
    core.width = 9;
    core.colours = {W, N};
    core.rows = {{0x55, 0x00}, {0xAA, 0x80}};
    BmpSpec coreBare = core;
    coreBare.fileHeader = false;
    BmpSpec eightBit;
    eightBit.bitCount = 8;
    eightBit.width = 2;
    eightBit.rows = {{2, 1}, {0, 7}}; // index 7 lies beyond the 3-entry table: black
    BmpSpec rgb;
    rgb.bitCount = 24;
    rgb.width = 2;
    rgb.coloursUsed = 0;
    rgb.colours = {};
    // 24-bit pixels are stored blue, green, red with no table: the bottom row's 00 00 FF is red,
    // and the top row's 10 20 30 comes back as 0x302010.
    rgb.rows = {{0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00}, {0x10, 0x20, 0x30, 0xFF, 0xFF, 0xFF}};
    BmpSpec rgbx = rgb;
    rgbx.bitCount = 32;
    // The fourth byte differs between rows (0x77 and 0), yet the expected colours equal the 24-bit
    // case, so that byte must not change the result.
    rgbx.rows = {{0x00, 0x00, 0xFF, 0x77, 0x00, 0xFF, 0x00, 0x77}, {0x10, 0x20, 0x30, 0, 0xFF, 0xFF, 0xFF, 0}};
    BmpSpec defaultTable = fourBit; // colours-used 0: 16 entries for 4 bits
    defaultTable.coloursUsed = 0;
    defaultTable.colours.resize(16, 0x123456);

    const Case cases[] = {
        {"4-bit with file header", fourBit, {{K, R, G}, {R, G, K}}},
        {"4-bit without file header", noFileHeader, {{K, R, G}, {R, G, K}}},
        {"core header, 1-bit", core, {{N, W, N, W, N, W, N, W, N}, {W, N, W, N, W, N, W, N, W}}},
        {"core header without file header", coreBare, {{N, W, N, W, N, W, N, W, N}, {W, N, W, N, W, N, W, N, W}}},
        {"8-bit", eightBit, {{K, K}, {G, R}}},
        {"24-bit", rgb, {{0x302010, W}, {R, G}}},
        {"32-bit", rgbx, {{0x302010, W}, {R, G}}},
        {"4-bit, default colour count", defaultTable, {{K, R, G}, {R, G, K}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bytes = BuildBmp(c.spec);
        CBitmapFile bitmap;
        ASSERT_TRUE(bitmap.LoadBitmapData(bytes.data(), bytes.size()));
        EXPECT_EQ(bitmap.Image().width, c.spec.width);
        EXPECT_EQ(bitmap.Image().height, c.spec.height);
        EXPECT_EQ(ReadPixels(bitmap.Image()), c.pixels);
    }
}

TEST(BitmapFile, RefusesHeadersThatDisagreeWithTheFile)
{
    struct Case {
        const char* what;
        std::function<void(BmpSpec&)> change;
    };
    // For the default spec the pixels are two 4-byte rows. Sixteen 4-byte table entries need 64
    // bytes where only 12 + 8 follow the header. At 4000 x 4000 a row needs 2000 bytes, but
    // BuildBmp writes two rows of at most 64. An adjustment of -80 writes an offset of 14 + 52 -
    // 80 = -14.
    const Case cases[] = {
        {"pixel rows cut short", [](BmpSpec& s) { s.dropTail = 1; }},
        {"V5 header", [](BmpSpec& s) { s.headerSize = 124; }},
        {"header size 0", [](BmpSpec& s) { s.headerSize = 20; }},
        {"negative height", [](BmpSpec& s) { s.height = -2; }},
        {"zero width", [](BmpSpec& s) { s.width = 0; }},
        {"run-length compressed", [](BmpSpec& s) { s.compression = 2; }},
        {"bit fields", [](BmpSpec& s) { s.bitCount = 32; s.compression = 3; }},
        {"16 bits per pixel", [](BmpSpec& s) { s.bitCount = 16; }},
        {"more colours than 4 bits reach", [](BmpSpec& s) { s.coloursUsed = 17; }},
        {"colour table beyond the file", [](BmpSpec& s) { s.coloursUsed = 16; }},
        {"overflowing size", [](BmpSpec& s) { s.width = 0x7FFFFFFF; s.height = 0x7FFFFFFF; }},
        {"image far beyond the file", [](BmpSpec& s) { s.width = 4000; s.height = 4000; }},
        {"bits offset beyond the file", [](BmpSpec& s) { s.bitsOffsetAdjust = 100000; }},
        {"bits offset inside the header", [](BmpSpec& s) { s.bitsOffsetAdjust = -30; }},
        {"bits offset wraps", [](BmpSpec& s) { s.bitsOffsetAdjust = -80; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmpSpec spec;
        c.change(spec);
        const auto bytes = BuildBmp(spec);
        CBitmapFile bitmap;
        EXPECT_FALSE(bitmap.LoadBitmapData(bytes.data(), bytes.size()));
        EXPECT_FALSE(bitmap.IsLoaded());
    }
    // Nothing but the signature, and nothing at all.
    const uint8_t signature[] = {'B', 'M', 0, 0};
    CBitmapFile bitmap;
    // Four bytes hold only the signature, too short for any header; the second call passes a
    // length of zero.
    EXPECT_FALSE(bitmap.LoadBitmapData(signature, sizeof signature));
    EXPECT_FALSE(bitmap.LoadBitmapData(signature, 0));
}

// Writes the default three-pixel-wide spec to the test temp directory; after FreeBitmap the object
// must be unloaded, and a path that does not exist must fail.
TEST(BitmapFile, ReadsFilesAndRefusesMissingOnes)
{
    const std::string path = testing::TempDir() + "logo_test.bmp";
    const auto bytes = BuildBmp(BmpSpec{});
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    CBitmapFile bitmap;
    EXPECT_TRUE(bitmap.LoadBitmapFile(path));
    EXPECT_EQ(bitmap.Image().width, 3);
    bitmap.FreeBitmap();
    EXPECT_FALSE(bitmap.IsLoaded());
    EXPECT_FALSE(bitmap.LoadBitmapFile(path + ".missing"));
    std::remove(path.c_str());
}

} // namespace
