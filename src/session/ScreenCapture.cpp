/*
 * Screen-selection geometry, JPEG output and capture file naming for a screenshot. VirtualDesktop
 * and PlaceInDesktop lay each screen's picture into one desktop picture. Selection and ClipTo turn
 * a drag into a rectangle inside that picture. WriteJpeg encodes pixels through libjpeg, whose
 * errors return by longjmp into Compress. ReserveCaptureFile claims a not-yet-existing timestamped
 * name by creating it empty; WriteJpeg's "w" mode truncates and fills an existing file.
 */
#include "session/ScreenCapture.h"

#include <fcntl.h>
#include <jpeglib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "session/JpegErrorJump.h"

namespace Kestrum::Velquin::ScreenCapture {

Rect VirtualDesktop(const std::vector<Rect>& screens) {
    bool any = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    for (const Rect& s : screens) {
        if (s.Empty()) continue;
        // The first non-empty screen seeds the bounds, so the initial zeros never stretch the box
        // to the origin.
        if (!any) {
            left = s.x;
            top = s.y;
            right = s.x + s.width;
            bottom = s.y + s.height;
            any = true;
            continue;
        }
        left = std::min(left, s.x);
        top = std::min(top, s.y);
        right = std::max(right, s.x + s.width);
        bottom = std::max(bottom, s.y + s.height);
    }
    if (!any) return {};
    // Example: screens {-1920,0,1920,1080} and {0,0,2560,1440} give left -1920, right 2560, bottom
    // 1440, so {-1920,0,4480,1440}.
    return {left, top, right - left, bottom - top};
}

Point PlaceInDesktop(const Rect& desktop, const Rect& screen) {
    // Example: for a desktop at x -1920, a screen at x 0 lands at 1920 in the picture.
    return {screen.x - desktop.x, screen.y - desktop.y};
}

Rect Selection(Point anchor, Point pointer) {
    return {std::min(anchor.x, pointer.x), std::min(anchor.y, pointer.y),
            std::abs(anchor.x - pointer.x), std::abs(anchor.y - pointer.y)};
}

// Example: {-10,5,50,20} in a 40 × 30 picture gives left 0, top 5, right 40, bottom 25, so
// {0,5,40,20}.
Rect ClipTo(const Rect& selection, int width, int height) {
    const int left = std::max(selection.x, 0);
    const int top = std::max(selection.y, 0);
    const int right = std::min(selection.x + selection.width, width);
    const int bottom = std::min(selection.y + selection.height, height);
    // A selection of zero width or height also ends here and comes back empty.
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

namespace {

// The part of WriteJpeg that may jump back: no object with a destructor lives in it.
bool Compress(std::FILE* file, const uint8_t* pixels, int width, int height, int bytesPerLine,
              PixelLayout layout, int quality, JpegErrorJump& errors) {
    jpeg_compress_struct info{};
    info.err = errors.Install();
    // A nonzero return means libjpeg's error handler jumped back here; destroying the object
    // releases what libjpeg allocated so far.
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = layout == PixelLayout::Rgb ? 3 : 4;
    // JCS_EXT_BGRX is a libjpeg-turbo extension that reads four bytes per pixel and ignores the
    // fourth.
    info.in_color_space = layout == PixelLayout::Rgb ? JCS_RGB : JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // jpeg_set_defaults leaves the scan script unset: one sequential (baseline) scan.
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Rows are bytesPerLine apart, so padded lines are skipped; libjpeg's row type is
        // non-const although it only reads the row.
        JSAMPROW row = const_cast<JSAMPROW>(pixels + static_cast<size_t>(info.next_scanline) *
                                                         static_cast<size_t>(bytesPerLine));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

bool WriteJpeg(const std::string& path, const uint8_t* pixels, int width, int height,
               int bytesPerLine, PixelLayout layout, int quality, std::string* error) {
    auto fail = [&](std::string reason) {
        if (error) *error = std::move(reason);
        return false;
    };
    if (!pixels || width <= 0 || height <= 0) return fail("empty picture");
    // The "e" flag asks glibc for close-on-exec; "w" creates or truncates.
    std::FILE* file = std::fopen(path.c_str(), "wbe");
    if (!file) return fail(path + ": " + std::strerror(errno));
    JpegErrorJump errors{};
    const bool ok = Compress(file, pixels, width, height, bytesPerLine, layout, quality, errors);
    // The file is closed whether or not compression succeeded; a compression error is reported
    // ahead of a close error.
    const bool closed = std::fclose(file) == 0;
    if (!ok) return fail(errors.text);
    if (!closed) return fail(path + ": " + std::strerror(errno));
    return true;
}

std::string CaptureFileName(const std::tm& localTime, int number) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d--%H-%M-%S", &localTime);
    std::string name = stamp;
    if (number > 0) name += "-" + std::to_string(number);
    return name + ".JPEG";
}

std::optional<std::string> ReserveCaptureFile(const std::string& folder, const std::tm& localTime,
                                              std::string* error) {
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    // An exclusive create: a name another capture took meanwhile is never reused.
    for (int number = 0; number < 1000; ++number) {
        const std::string path = base + CaptureFileName(localTime, number);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Any error other than an existing name, such as a missing folder or no permission, ends
        // the search at once.
        if (errno != EEXIST) {
            if (error) *error = path + ": " + std::strerror(errno);
            return std::nullopt;
        }
    }
    if (error) *error = "too many captures within one second";
    return std::nullopt;
}

}  // namespace Kestrum::Velquin::ScreenCapture
