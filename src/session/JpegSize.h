#pragma once
#include <optional>
#include <string>

namespace Kestrum::Velquin {

struct JpegSize {
    int width = 0;
    int height = 0;
    bool operator==(const JpegSize&) const = default;
};

// The size in pixels from the header of the JPEG file at `path`; none when the file
// cannot be read or is no JPEG. Only the header is read.
std::optional<JpegSize> ReadJpegSize(const std::string& path);

}  // namespace Kestrum::Velquin
