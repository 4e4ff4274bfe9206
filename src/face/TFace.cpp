#include "face/TFace.h"

#include <algorithm>

namespace Kestrum::Velquin {

void TFace::Finish() {
    codes_.clear();
    firstBytes_.reset();
    minLength_ = 0;
    maxLength_ = 0;
    auto add = [this](const std::string& code, size_t index) {
        if (code.empty()) return;
        // The first emoticon with a code keeps it, as a left-to-right replacement would.
        if (!codes_.emplace(code, index).second) return;
        firstBytes_.set(static_cast<unsigned char>(code[0]));
        minLength_ = minLength_ == 0 ? code.size() : std::min(minLength_, code.size());
        maxLength_ = std::max(maxLength_, code.size());
    };
    for (size_t i = 0; i < items.size(); ++i) {
        add(items[i].flag, i);
        add(items[i].flag1, i);
    }
}

std::string TFace::CodesToHtml(std::string_view text) const {
    std::string out;
    if (codes_.empty()) return std::string(text);
    out.reserve(text.size() + text.size() / 2);
    size_t copied = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (!firstBytes_.test(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        size_t matched = 0;
        size_t item = 0;
        const size_t longest = std::min(maxLength_, text.size() - i);
        for (size_t len = longest; len >= minLength_ && len > 0; --len) {
            auto it = codes_.find(text.substr(i, len));
            if (it != codes_.end()) {
                matched = len;
                item = it->second;
                break;
            }
        }
        if (matched == 0) {
            ++i;
            continue;
        }
        out.append(text.data() + copied, i - copied);
        out.append(items[item].html);
        i += matched;
        copied = i;
    }
    out.append(text.data() + copied, text.size() - copied);
    return out;
}

}  // namespace Kestrum::Velquin
