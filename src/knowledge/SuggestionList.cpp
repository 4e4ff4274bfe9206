/*
 * Splits typed text into keywords and rebuilds the shared list from up to three libraries, each
 * matched through its folded copies. Rebuild overwrites the slots of the previous build and trims
 * the surplus, so the strings keep their buffers across keystrokes. Find looks labels up through
 * an index of string_views into items_, built on first use. The index is therefore emptied at
 * every Rebuild and Clear, before the labels it views change.
 */
#include "knowledge/SuggestionList.h"

#include "knowledge/KeywordMatch.h"
#include "platform/AsciiText.h"

namespace Kestrum::Velquin {
namespace {

// Appends the entries of `library` that match, from index `count` on, reusing the strings of
// the suggestions left there by the last rebuild (typing rebuilds the list at every key).
// The library's folded copies keep its search order.
template <class Library>
void AddLibrary(const Library* library, std::string_view prefix, Suggestion::Kind kind,
                const KeywordMatch& match, std::vector<Suggestion>& out, size_t& count) {
    if (!library) return;
    for (const auto& folded : library->Folded()) {
        if (!match.MatchesFolded(folded.title, folded.content)) continue;
        const auto& entry = *folded.entry;
        // Reuses a slot left by the last rebuild while one remains, otherwise appends. count ends
        // as the total number of matches so far.
        Suggestion& s = count < out.size() ? out[count] : out.emplace_back();
        ++count;
        // Only the label uses the trimmed title; s.title keeps the stored text.
        const std::string_view title = Platform::TrimControls(entry.Title());
        s.label.assign(prefix).append(title);
        s.kind = kind;
        s.title = entry.Title();
        s.content = entry.Content();
    }
}

}  // namespace

std::vector<std::string> SuggestionList::Keywords(std::string_view text) {
    std::vector<std::string> words;
    std::string lower;
    AsciiLowerInto(text, lower);
    // Tabs and newlines also split words, since every byte at or below space counts as a blank.
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    size_t i = 0;
    while (i < lower.size()) {
        if (isBlank(lower[i])) {
            ++i;
            continue;
        }
        std::string word;
        if (lower[i] == '"') {
            // A quoted phrase: up to the closing quote; a doubled quote stands for one.
            ++i;
            while (i < lower.size()) {
                if (lower[i] == '"') {
                    // Two quotes in a row inside a phrase give one quote, so the typed text "a""b"
                    // gives the keyword a"b.
                    if (i + 1 < lower.size() && lower[i + 1] == '"') {
                        word.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                word.push_back(lower[i++]);
            }
        } else {
            while (i < lower.size() && !isBlank(lower[i])) word.push_back(lower[i++]);
        }
        // Empty quotes give no keyword, and a phrase that is never closed runs to the end of the
        // text.
        if (!word.empty()) words.push_back(std::move(word));
    }
    return words;
}

void SuggestionList::Clear() {
    items_.clear();
    keywords_.clear();
    index_.clear();
}

void SuggestionList::Rebuild(std::string_view text, const FAQ* company, const PersonFAQ* person,
                             const CannedUrl* links) {
    // The index is emptied first because it views labels that this rebuild overwrites or drops.
    index_.clear();
    if (text.empty()) {
        Clear();
        return;
    }
    keywords_ = Keywords(text);
    KeywordMatch match(keywords_);
    size_t count = 0;
    AddLibrary(company, kCompanyLabel, Suggestion::Kind::CompanyFaq, match, items_, count);
    AddLibrary(person, kPersonLabel, Suggestion::Kind::PersonFaq, match, items_, count);
    AddLibrary(links, kLinkLabel, Suggestion::Kind::Link, match, items_, count);
    // Drops the slots that a longer earlier list left beyond the new matches.
    items_.resize(count);
}

const Suggestion* SuggestionList::Find(std::string_view label) const {
    if (items_.empty()) return nullptr;
    // emplace keeps the first index of a repeated label, so Find returns the earliest match.
    if (index_.empty()) {
        for (size_t i = 0; i < items_.size(); ++i) index_.emplace(items_[i].label, i);
    }
    auto it = index_.find(Platform::TrimControls(label));
    return it == index_.end() ? nullptr : &items_[it->second];
}

}  // namespace Kestrum::Velquin
