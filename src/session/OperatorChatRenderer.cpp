/*
 * Builds the operator-chat page HTML from log items, ending every item with "<br>". Kind 0 is a
 * chat line with time, sender, receiver and text, kind 1 is a ready-made line appended as it is,
 * and kind 2 is a red notice under an image. Render runs the sanitizer on every call. RenderCached
 * instead gives each item the Sanitized slot at its own index in cache_, so a text is sanitized
 * again only when the text at that index changes.
 */
#include "session/OperatorChatRenderer.h"

#include "session/Operator.h"
#include "session/SessionClock.h"
#include "util/HtmlSafe.h"
#include "util/ShownName.h"

namespace Kestrum::Velquin {
namespace {

// Eight hours in seconds (28800), the offset FormatTimeText applies to the item time.
constexpr int64_t kServerOffsetSeconds = 8 * 3600;

// A name in a chat line: on one line, neutralised and isolated, whole, escaped.
void AppendName(std::string& out, const std::string& name) {
    out += LineNameHtml(name);
}

bool IsSelf(const Operator* op, const Operator* self) {
    // A missing operator on either side counts as not self, so the line is coloured as another's
    // and its text is sanitized.
    if (!op || !self) return false;
    // Matching by ID as well as by pointer lets a second Operator object with the same ID still
    // count as self.
    return op == self || op->OperatorID == self->OperatorID;
}

}  // namespace

void OperatorChatRenderer::AppendItem(std::string& out,
                                      const OperatorChattingActivity::OperatorChattingItem& item,
                                      const Operator* self) {
    AppendItem(out, item, self, nullptr);
}

void OperatorChatRenderer::AppendItem(std::string& out,
                                      const OperatorChattingActivity::OperatorChattingItem& item,
                                      const Operator* self, Sanitized* cache) {
    auto safe = [&](const std::string& text) -> std::string {
        if (!cache) return SanitizeChatHtml(text);
        // Sanitizes again when the slot holds a different source text. It also retries while the
        // cached result is empty for a non-empty text.
        if (cache->source != text || (cache->safe.empty() && !text.empty())) {
            cache->source = text;
            cache->safe = SanitizeChatHtml(text);
        }
        return cache->safe;
    };
    switch (item.Kind) {
        case 0: {
            // Either operator may have expired since the line was logged, in which case lock gives
            // null.
            std::shared_ptr<Operator> from = item.From.lock();
            std::shared_ptr<Operator> to = item.To.lock();
            bool mine = IsSelf(from.get(), self);
            out +=
                mine ? "<b><font size='3' color='#0088FF'>" : "<b><font size='3' color='#ff8833'>";
            out += "<font size='3' color='#000000'>";
            out += FormatTimeText(item.Time, kServerOffsetSeconds);
            out += "</font>&nbsp;&nbsp;";
            // An expired sender leaves the name out, but the rest of the line is still written.
            if (from) AppendName(out, from->Name);
            out += "</font></b><font size='3'> 对 </font> ";
            // A receiver that has left since still was one: never shown as "all".
            std::weak_ptr<Operator> none;
            // owner_before is false both ways only when To shares ownership with an empty
            // weak_ptr, meaning it was never set. An expired receiver still differs, so it gets an
            // empty name instead of "所有人".
            bool hadReceiver = item.To.owner_before(none) || none.owner_before(item.To);
            if (hadReceiver) {
                out += mine ? "<b><font size='3' color='#ff8833'>"
                            : "<b><font size='3' color='#0088ff'>";
                if (to) AppendName(out, to->Name);
                out += "</font></b><font size='3'> 说:</font><br>";
            } else {
                out +=
                    "<b><font size='3' color='#0088ff'>所有人</font></b><font size='3'> "
                    "说:</font><br>";
            }
            // Own lines were built from the input by the console; others' arrive as markup.
            if (mine) {
                // Own text goes in unsanitized.
                out += item.Text;
            } else {
                out += safe(item.Text);
            }
            break;
        }
        case 1:
            // Kind 1 lines are appended unsanitized.
            out += item.Text;
            break;
        case 2:
            out +=
                "<br><img src='通知.bmp'><br>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<font size='3' "
                "color='#ff0000'>";
            out += safe(item.Text);
            out += "</font><br>";
            break;
        default:
            // Unknown kinds add nothing but the trailing "<br>".
            break;
    }
    out += "<br>";
}

std::string OperatorChatRenderer::Render(const OperatorChattingActivity& log,
                                         const Operator* self) {
    std::string out;
    out.reserve(log.Items.size() * 256);
    for (const auto& item : log.Items) AppendItem(out, item, self);
    return out;
}

std::string OperatorChatRenderer::RenderCached(const OperatorChattingActivity& log,
                                               const Operator* self) {
    // The cache only ever grows and slots are matched by position. Slots beyond a shorter log stay
    // unused, and a changed text at an index is caught by the source comparison.
    if (cache_.size() < log.Items.size()) cache_.resize(log.Items.size());
    std::string out;
    out.reserve(log.Items.size() * 256);
    for (size_t i = 0; i < log.Items.size(); ++i) AppendItem(out, log.Items[i], self, &cache_[i]);
    return out;
}

}  // namespace Kestrum::Velquin
