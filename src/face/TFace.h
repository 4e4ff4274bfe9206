#pragma once
#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Kestrum::Velquin {

// One emoticon set: its name, its picture folder (relative to the program folder, with
// leading and trailing separator, e.g. "\face\tarvo\") and its emoticons; an emoticon is
// known inside its set by its index. A set is built completely and then published; once
// published it is never changed, so any thread may read it.
class TFace {
public:
    class TFaceItem {
    public:
        std::string path;   // the local picture file; "" when the emoticon has none
        std::string flag;   // the face code
        std::string flag1;  // a second code; "" in the default set
        std::string html;   // the image tag that stands for it in chat HTML
    };

    TFace() = default;
    // The look-up refers into the items, so a set stays where it was made.
    TFace(const TFace&) = delete;
    TFace& operator=(const TFace&) = delete;

    std::string name;
    std::string folder;
    std::vector<TFaceItem> items;

    // Prepares the code look-up; called once when the set is complete.
    void Finish();

    // A face code found in a text: its byte offset and length, and the emoticon's index.
    struct CodeMatch {
        size_t position = 0;
        size_t length = 0;
        size_t item = 0;
        friend bool operator==(const CodeMatch&, const CodeMatch&) = default;
    };

    // Every face code of the set in `text`, found in one pass from the left: at each place
    // the longest code that matches wins, and the search goes on after it. Codes compare
    // case-sensitively; empty codes never match.
    std::vector<CodeMatch> FindCodes(std::string_view text) const;

    // Replaces every face code of the set in `text` by its emoticon's `html` (the matches
    // of FindCodes); the HTML put in is never looked at again.
    std::string CodesToHtml(std::string_view text) const;

    // The code an emoticon of this set stands for in a text: `flag`, or for the set "qq"
    // its `flag1` (plain) or `",` + flag1 + `,"` (not plain). "" for an index
    // outside the set.
    std::string CodeOf(size_t index, bool plain) const;

private:
    std::unordered_map<std::string_view, size_t> codes_;  // code → item index
    std::bitset<256> firstBytes_;
    size_t minLength_ = 0;
    size_t maxLength_ = 0;
};

}  // namespace Kestrum::Velquin
