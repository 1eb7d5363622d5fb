// libFuzzer target of the report's bitmap reader: any bytes either load or
// are refused, without reading past them or allocating beyond their size.
#include <cstddef>
#include <cstdint>

#include "ui/print/BitmapFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CBitmapFile bitmap;
    if (bitmap.LoadBitmapData(data, size)) {
        const BitmapImage& image = bitmap.Image();
        // The first and last pixel of every row reach both ends of the bits.
        volatile uint32_t sink = 0;
        for (int y = 0; y < image.height; ++y)
            sink = sink + image.PixelAt(0, y) + image.PixelAt(image.width - 1, y);
    }
    return 0;
}
