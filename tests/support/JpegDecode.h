#pragma once
// Reads a JPEG file back with libjpeg-turbo for tests: its size, whether it is progressive,
// its luminance quantisation table and its pixels as RGB.
#include <jpeglib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Kestrum::Test {

struct DecodedJpeg {
    int width = 0;
    int height = 0;
    bool progressive = true;
    std::vector<unsigned> luminanceTable;  // in the file's (zigzag) order
    std::vector<uint8_t> rgb;

    // The red, green or blue value (`channel` 0, 1, 2) of a pixel.
    int At(int x, int y, int channel) const {
        return rgb[(static_cast<size_t>(y) * width + x) * 3 + channel];
    }
};

// An unreadable file gives an empty picture.
inline DecodedJpeg DecodeJpeg(const std::string& path) {
    DecodedJpeg out;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return out;
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    out.progressive = info.progressive_mode;
    if (info.quant_tbl_ptrs[0])
        for (unsigned q : info.quant_tbl_ptrs[0]->quantval) out.luminanceTable.push_back(q);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.rgb.data() + static_cast<size_t>(info.output_scanline) * out.width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return out;
}

}  // namespace Kestrum::Test
