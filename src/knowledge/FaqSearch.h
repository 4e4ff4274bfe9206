#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "knowledge/FAQ.h"
#include "knowledge/PersonFAQ.h"

namespace Kestrum::Velquin {

// One node of the knowledge pane's FAQ tree as it is to be drawn: a folder ("Dir", empty
// value) or an FAQ entry ("FAQ", the answer as value).
struct FaqTreeNode {
    enum class Kind { Dir, Faq };

    Kind kind = Kind::Dir;
    std::string text;   // the folder name or the entry's title
    std::string value;  // the answer of an entry; "" for a folder
    std::vector<FaqTreeNode> children;

    bool operator==(const FaqTreeNode&) const = default;
};

// The search of the knowledge pane's FAQ tree. The search box's text becomes a key
// (trimmed, ASCII letters lower-cased); the key split at blanks gives the keywords (runs of
// blanks give empty keywords, which match everything). The box's placeholder and a key equal
// to the last one ask for no rebuild. Whether the search filters at all goes by the box's
// text as it stands, untrimmed: a box of blanks keeps filtering (with no keywords, so every
// entry matches and only empty folders drop out).
class FaqSearch {
public:
    static constexpr std::string_view kPlaceholder = "搜索..";

    // The key of a search box text.
    static std::string KeyOf(std::string_view boxText);
    // The keywords of a key.
    static std::vector<std::string> Keywords(std::string_view key);

    // Takes the box's new text: true when the trees must be rebuilt (the key changed);
    // false for the placeholder and for the same key.
    bool Update(std::string_view boxText);
    const std::string& LastKey() const { return lastKey_; }
    const std::vector<std::string>& CurrentKeywords() const { return keywords_; }
    // A search is active while the box's text (untrimmed) is neither empty nor the
    // placeholder.
    bool Active() const { return active_; }

    // The nodes to draw under a root ("公司FAQ" or "个人FAQ") for a library: the entries
    // and folders of every root folder, in order, entries first. While a search is active
    // only the entries that match every keyword are kept, with the folders that lead to
    // them. A null library gives no nodes.
    std::vector<FaqTreeNode> Filter(const FAQ* library) const;
    std::vector<FaqTreeNode> Filter(const PersonFAQ* library) const;

    // The same for given keywords; `active` false keeps everything.
    template <class Library>
    static std::vector<FaqTreeNode> FilterLibrary(const Library* library,
                                                  const std::vector<std::string>& keywords,
                                                  bool active);

private:
    std::string lastKey_;
    std::vector<std::string> keywords_;
    bool active_ = false;
};

}  // namespace Kestrum::Velquin
