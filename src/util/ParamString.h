#pragma once
#include <string>
#include <string_view>

namespace Kestrum::Util {

// A text with placeholders ("@v", "@op", "@furl", "@fna", "@fna1", "@fdiv", "@width",
// "@height") that are replaced by values. A caller that fills both "@fna1" and "@fna"
// replaces "@fna1" first, since "@fna" is its start.
class ParamString {
public:
    ParamString() = default;
    explicit ParamString(std::string text) : text_(std::move(text)) {}

    const std::string& GetText() const { return text_; }

    // Replaces every occurrence of `placeholder` (case-sensitive, one pass from left to
    // right; inserted text is not searched again). An empty placeholder changes nothing.
    ParamString& Replace(std::string_view placeholder, std::string_view value);

private:
    std::string text_;
};

}  // namespace Kestrum::Util
