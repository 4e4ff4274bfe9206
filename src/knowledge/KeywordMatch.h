#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace Kestrum::Velquin {

// Tests entries of the libraries against lower-cased keywords: an entry matches when every
// non-empty keyword occurs in its title or in its content, both compared with ASCII
// letters lower-cased.
class KeywordMatch {
public:
    explicit KeywordMatch(std::vector<std::string> keywords);

    bool Matches(std::string_view title, std::string_view content);
    // The same test on a title and content that are lower-cased already.
    bool MatchesFolded(std::string_view title, std::string_view content) const;
    const std::vector<std::string>& Keywords() const { return keywords_; }

private:
    std::vector<std::string> keywords_;  // the non-empty ones
};

// ASCII letters lower-cased; every other byte (UTF-8 text included) as it is.
void AsciiLowerInto(std::string_view text, std::string& out);

}  // namespace Kestrum::Velquin
