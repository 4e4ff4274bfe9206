#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "knowledge/CannedUrl.h"
#include "knowledge/FAQ.h"
#include "knowledge/PersonFAQ.h"

namespace Kestrum::Velquin {

// One suggestion of the reply auto-complete: a copy of the entry it stands for, so that it
// stays valid when the session replaces a library.
struct Suggestion {
    enum class Kind { CompanyFaq, PersonFaq, Link };

    std::string label;  // "(FAQ)", "(个人FAQ)" or "(URL)" + the trimmed title
    Kind kind = Kind::CompanyFaq;
    std::string title;    // the entry's title as stored
    std::string content;  // the answer, or the link's address

    bool operator==(const Suggestion&) const = default;
};

// The process-wide suggestion list that every reply input shares. Rebuilt from the text
// typed: its keywords (lower-cased, split at blanks; a phrase in double quotes stays one
// keyword) must each occur in an entry's title or content. The company FAQ, the personal FAQ
// and then the canned links are walked, each folder's entries before its sub-folders, depth
// first. GUI thread only.
class SuggestionList {
public:
    static constexpr std::string_view kCompanyLabel = "(FAQ)";
    static constexpr std::string_view kPersonLabel = "(个人FAQ)";
    static constexpr std::string_view kLinkLabel = "(URL)";

    SuggestionList() = default;
    SuggestionList(const SuggestionList&) = delete;
    SuggestionList& operator=(const SuggestionList&) = delete;

    // The keywords of a typed text.
    static std::vector<std::string> Keywords(std::string_view text);

    // Rebuilds the list; an empty text clears it. Null libraries are skipped.
    void Rebuild(std::string_view text, const FAQ* company, const PersonFAQ* person,
                 const CannedUrl* links);
    void Clear();

    const std::vector<Suggestion>& Items() const { return items_; }
    const std::vector<std::string>& CurrentKeywords() const { return keywords_; }
    bool Empty() const { return items_.empty(); }
    // The first suggestion whose label equals the trimmed `label`; null when none does.
    const Suggestion* Find(std::string_view label) const;

private:
    std::vector<Suggestion> items_;
    std::vector<std::string> keywords_;
    mutable std::unordered_map<std::string_view, size_t> index_;  // built on first Find
};

}  // namespace Kestrum::Velquin
