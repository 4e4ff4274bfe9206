/*
 * Reads a JPEG's width and height from its header with libjpeg and turns every failure into an
 * empty result. The file is owned by a unique_ptr whose deleter closes it. JpegErrorJump redirects
 * libjpeg's fatal errors to a longjmp back to the setjmp here instead of exiting.
 */
#include "session/JpegSize.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

#include "session/JpegErrorJump.h"

namespace Kestrum::Velquin {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::optional<JpegSize> ReadJpegSize(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rbe"));
    if (!file) return std::nullopt;
    jpeg_decompress_struct info{};
    JpegErrorJump errors{};
    info.err = errors.Install();
    // Nothing with a destructor lives between here and the jump.
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file.get());
    // With TRUE, a stream holding only tables and no image does not give JPEG_HEADER_OK and counts
    // as no JPEG.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    JpegSize size{static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
    jpeg_destroy_decompress(&info);
    return size;
}

}  // namespace Kestrum::Velquin
