#include "knowledge/KeywordMatch.h"

#include <algorithm>

#include "platform/AsciiText.h"

namespace Kestrum::Velquin {

void AsciiLowerInto(std::string_view text, std::string& out) {
    out.resize(text.size());
    std::transform(text.begin(), text.end(), out.begin(), Platform::AsciiLower);
}

KeywordMatch::KeywordMatch(std::vector<std::string> keywords) {
    for (auto& k : keywords)
        if (!k.empty()) keywords_.push_back(std::move(k));
}

bool KeywordMatch::Matches(std::string_view title, std::string_view content) {
    if (keywords_.empty()) return true;
    AsciiLowerInto(title, title_);
    bool contentReady = false;
    for (const std::string& k : keywords_) {
        if (title_.find(k) != std::string::npos) continue;
        if (!contentReady) {
            AsciiLowerInto(content, content_);
            contentReady = true;
        }
        if (content_.find(k) == std::string::npos) return false;
    }
    return true;
}

}  // namespace Kestrum::Velquin
