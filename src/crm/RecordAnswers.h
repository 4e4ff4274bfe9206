#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "crm/RecordTypes.h"

namespace Kestrum::Velquin {

// One page of a search: the total, the page count, the page shown (from 0) and its entries.
template <class Entry>
struct RecordPage {
    int total = 0;
    int pageCount = 0;
    int page = 0;
    std::vector<Entry> entries;
};

// The answer to one record request. The command carries it and its result step calls it
// once, on the GUI thread, also when the request failed; an empty one is skipped. The
// caller guards it with its own lifetime (the windows wrap it with RecordUi::Guarded), so
// the answer to a window that went meanwhile reaches nobody, and no window ever receives
// the answer to another window's request.
namespace RecordAnswer {

// An update: whether the server took it.
using Done = std::function<void(bool ok)>;
// A card asked for by its ID; null when no card came.
using Card = std::function<void(const ContactDetail* card)>;
// A chat record asked for by its ID; null when no record came.
using Chat = std::function<void(const ChatDetail* chat)>;
// One page of a search; null when the reply answered another request.
template <class Entry>
using Page = std::function<void(const RecordPage<Entry>* page)>;
// A chat added to a visitor's list: whether the server took it, the chat and its new entry.
using Related = std::function<void(bool ok, const ChatDetail& chat, const ChatDesc& entry)>;

// Gives `answer` (when set) the page a search result holds, or none when the reply
// answered another request (`answered` false).
template <class Entry>
void GivePage(const Page<Entry>& answer, bool answered, int total, int pageCount, int page,
              std::vector<Entry>&& entries) {
    if (!answer) return;
    if (!answered) {
        answer(nullptr);
        return;
    }
    const RecordPage<Entry> shown{total, pageCount, page, std::move(entries)};
    answer(&shown);
}

}  // namespace RecordAnswer
}  // namespace Kestrum::Velquin
