#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Kestrum::Velquin {

class ChattingActivity;
class Operator;
class Visitor;

// The transcript of a visitor's chats as the body of the chat display: each earlier chat,
// the rule "<hr width="100%" align="left" />" when my own current chat follows earlier
// ones, then the current chat. Lines are stored safe (see ChattingActivity), so they go in
// as they are. Decision links the console made point at `decisionHref` + their token; a
// link inside a peer's line never does (the sanitizer keeps only http(s) links).
//
// The renderer remembers what it rendered last: while the same chat only grows, it gives
// the new lines alone, to be appended to the page; anything else renders the whole body,
// so the display never keeps another visitor's transcript.
class VisitorChatRenderer {
public:
    explicit VisitorChatRenderer(std::string decisionHref)
        : decisionHref_(std::move(decisionHref)) {}

    struct Update {
        bool full = true;  // true: `html` is the whole body; false: append `html`
        std::string html;
    };

    // The update for `visitor`'s display; none when nothing changed since the last one
    // (the same visitor, still without a current chat). A visitor without a current chat
    // shows its earlier chats. `self` is the logged-in operator.
    std::optional<Update> Render(Visitor& visitor, const Operator* self);
    // The next Render gives the whole body (the display was blanked or reloaded).
    void Invalidate() { renderedAny_ = false; }

    // The whole body, with nothing remembered.
    static std::string Body(Visitor& visitor, const Operator* self,
                            const std::string& decisionHref);

private:
    static std::string ChatHtml(ChattingActivity& chat, size_t from, const std::string& href);

    std::string decisionHref_;
    std::string visitorId_;
    const ChattingActivity* chat_ = nullptr;
    size_t pastCount_ = 0;
    size_t rendered_ = 0;
    uint64_t revision_ = 0;
    bool renderedAny_ = false;
};

}  // namespace Kestrum::Velquin
