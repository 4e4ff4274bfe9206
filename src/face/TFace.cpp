/*
 * Builds a per-set code index and uses it for greedy left-to-right matching of face codes in text.
 * Finish fills a map from code to item index, a filter of first bytes, and the shortest and
 * longest code lengths; FindCodes relies on all four, so it finds nothing until Finish has run.
 * CodesToHtml, and the rich-face service, work from FindCodes' matches, which come in text order
 * and never overlap.
 */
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

std::vector<TFace::CodeMatch> TFace::FindCodes(std::string_view text) const {
    std::vector<CodeMatch> matches;
    if (codes_.empty()) return matches;
    size_t i = 0;
    while (i < text.size()) {
        if (!firstBytes_.test(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        size_t matched = 0;
        size_t item = 0;
        const size_t longest = std::min(maxLength_, text.size() - i);
        // Tries lengths from the longest down to the shortest, so the longest code wins. With
        // codes "/a" and "/ab" on "/abc", length 3 finds nothing, then "/ab" matches and the
        // search resumes at "c".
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
        matches.push_back(CodeMatch{i, matched, item});
        i += matched;
    }
    return matches;
}

std::string TFace::CodesToHtml(std::string_view text) const {
    const std::vector<CodeMatch> matches = FindCodes(text);
    if (matches.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size() + matches.size() * 64);
    size_t copied = 0;
    for (const CodeMatch& m : matches) {
        out.append(text.data() + copied, m.position - copied);
        out.append(items[m.item].html);
        // Copying resumes after the matched code; because matches never overlap, copied never
        // passes the next match's position.
        copied = m.position + m.length;
    }
    out.append(text.data() + copied, text.size() - copied);
    return out;
}

std::string TFace::CodeOf(size_t index, bool plain) const {
    if (index >= items.size()) return {};
    const TFaceItem& item = items[index];
    if (name != "qq") return item.flag;
    if (plain) return item.flag1;
    return "\"," + item.flag1 + ",\"";
}

}  // namespace Kestrum::Velquin
