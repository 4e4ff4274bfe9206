/*
 * Turns the search box's text into a lower-cased key and blank-separated keywords, and keeps the
 * last key so that unchanged text asks for no rebuild. It walks an FAQ library's folders into
 * drawable nodes, dropping entries that do not match and folders left empty while a search is
 * active. Update must run before Filter for Filter to use the new keywords. FilterLibrary is
 * instantiated for FAQ and PersonFAQ only.
 */
#include "knowledge/FaqSearch.h"

#include "knowledge/KeywordMatch.h"
#include "platform/AsciiText.h"

namespace Kestrum::Velquin {
namespace {

// Adds the nodes of one folder to `out`; true when something was added.
template <class Dir>
bool AddNodes(const Dir& dir, std::vector<FaqTreeNode>& out, KeywordMatch& match, bool active) {
    bool added = false;
    for (const auto& entry : dir.items) {
        // With no active search every entry is kept; otherwise KeywordMatch judges the entry's
        // title and answer.
        if (active && !match.Matches(entry->ft, entry->content)) continue;
        out.push_back(FaqTreeNode{FaqTreeNode::Kind::Faq, entry->ft, entry->content, {}});
        added = true;
    }
    for (const auto& sub : dir.subDirs) {
        std::vector<FaqTreeNode> children;
        const bool filled = AddNodes(*sub, children, match, active);
        // While no search is active, an empty folder is still drawn.
        if (!filled && active) continue;  // a folder without matches is not drawn
        out.push_back(
            FaqTreeNode{FaqTreeNode::Kind::Dir, sub->na, std::string(), std::move(children)});
        added = true;
    }
    return added;
}

}  // namespace

std::string FaqSearch::KeyOf(std::string_view boxText) {
    std::string key;
    AsciiLowerInto(Platform::TrimControls(boxText), key);
    return key;
}

std::vector<std::string> FaqSearch::Keywords(std::string_view key) {
    std::vector<std::string> words;
    if (key.empty()) return words;
    size_t start = 0;
    for (;;) {
        // With no blank left, blank - start wraps to a huge count that substr clamps to the rest
        // of the key. For example, "a  b" gives "a", "", "b".
        const size_t blank = key.find(' ', start);
        words.emplace_back(key.substr(start, blank - start));
        if (blank == std::string_view::npos) break;
        start = blank + 1;
    }
    return words;
}

bool FaqSearch::Update(std::string_view boxText) {
    // Lower-casing changes neither an empty text nor the placeholder, so the raw text
    // tells.
    active_ = !boxText.empty() && boxText != kPlaceholder;
    // The placeholder leaves lastKey_ and keywords_ as they were, so coming back to text with the
    // old key returns false.
    if (boxText == kPlaceholder) return false;
    std::string key = KeyOf(boxText);
    // "Foo" after "foo" gives the same key and returns false, but active_ has already been set
    // above.
    if (key == lastKey_) return false;
    lastKey_ = std::move(key);
    keywords_ = Keywords(lastKey_);
    return true;
}

template <class Library>
std::vector<FaqTreeNode> FaqSearch::FilterLibrary(const Library* library,
                                                  const std::vector<std::string>& keywords,
                                                  bool active) {
    std::vector<FaqTreeNode> nodes;
    if (!library) return nodes;
    KeywordMatch match(keywords);
    for (const auto& root : library->roots) AddNodes(*root, nodes, match, active);
    return nodes;
}

template std::vector<FaqTreeNode> FaqSearch::FilterLibrary(const FAQ*,
                                                           const std::vector<std::string>&, bool);
template std::vector<FaqTreeNode> FaqSearch::FilterLibrary(const PersonFAQ*,
                                                           const std::vector<std::string>&, bool);

std::vector<FaqTreeNode> FaqSearch::Filter(const FAQ* library) const {
    return FilterLibrary(library, keywords_, Active());
}

std::vector<FaqTreeNode> FaqSearch::Filter(const PersonFAQ* library) const {
    return FilterLibrary(library, keywords_, Active());
}

}  // namespace Kestrum::Velquin
