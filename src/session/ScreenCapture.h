#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Kestrum::Velquin::ScreenCapture {

// A rectangle of the virtual desktop in pixels (x grows right, y down).
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
    bool operator==(const Rect&) const = default;
};

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// The rectangle that covers every screen: the capture window spans it, so screens left of
// or above the primary one and any number of further screens are part of the picture.
// Empty screens are skipped; no screens give an empty rectangle.
Rect VirtualDesktop(const std::vector<Rect>& screens);

// Where a screen's picture goes inside the frozen desktop picture (relative to the
// desktop's top-left corner).
Point PlaceInDesktop(const Rect& desktop, const Rect& screen);

// The selection between the press point and the pointer, whichever way it was dragged.
Rect Selection(Point anchor, Point pointer);

// `selection` clipped to a picture of `width` × `height`; empty when they do not meet.
Rect ClipTo(const Rect& selection, int width, int height);

// The pixel layouts the writer accepts: 3 bytes R, G, B; or 4 bytes B, G, R and one unused
// (a 32-bit 0xffRRGGBB pixel on a little-endian machine).
enum class PixelLayout { Rgb, Bgrx };

// Writes the pixels as a baseline (not progressive) JPEG of quality `quality` to `path`
// (created or replaced). False, with the reason in `error`, when the file cannot be written.
bool WriteJpeg(const std::string& path, const uint8_t* pixels, int width, int height,
               int bytesPerLine, PixelLayout layout, int quality, std::string* error);

// The quality of the capture pictures.
inline constexpr int kJpegQuality = 90;

// The capture file's name for `localTime`: "yyyy-mm-dd--hh-mm-ss.JPEG"; the `number`th
// further capture of the same second adds "-" + number before the extension.
std::string CaptureFileName(const std::tm& localTime, int number);

// Creates a new capture file in `folder` (which must exist) for `localTime`, never one that
// exists already, so two captures within one second keep both pictures; the path, or
// nothing (with the reason in `error`) when no file can be made.
std::optional<std::string> ReserveCaptureFile(const std::string& folder, const std::tm& localTime,
                                              std::string* error);

}  // namespace Kestrum::Velquin::ScreenCapture
