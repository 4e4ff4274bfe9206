/*
 * Builds the chat display's HTML from a visitor's chats and decides whether a render can simply
 * append. Render compares what it remembered from its last call (the visitor ID, the count of past
 * chats, the current chat's address, its Revision and how many items were shown) with the visitor
 * now. When only the same chat has grown, it returns ChatHtml from the first item not yet shown.
 * Otherwise it rebuilds the whole Body. In both cases it then records the new state for the next
 * call.
 */
#include "session/VisitorChatRenderer.h"

#include "session/Activity.h"
#include "session/Operator.h"
#include "session/Visitor.h"
#include "util/HtmlHelpers.h"

namespace Kestrum::Velquin {
namespace {

constexpr char kSeparator[] = "<hr width=\"100%\" align=\"left\" />";

bool IsSelf(const Operator* op, const Operator* self) {
    // A null operator on either side is never self, so with no logged-in operator the separator is
    // not added.
    return op && self && (op == self || op->OperatorID == self->OperatorID);
}

}  // namespace

std::string VisitorChatRenderer::ChatHtml(ChattingActivity& chat, size_t from,
                                          const std::string& href) {
    std::string html = chat.ToHtml(from);
    // The console's own anchors target "#" + token; they become decision addresses.
    for (size_t i = from; i < chat.Items.size(); ++i) {
        for (const DecisionLink& link : chat.Items[i].Links) {
            html =
                ReplaceAll(html, "href='#" + link.Token + "'", "href='" + href + link.Token + "'");
        }
    }
    return html;
}

std::string VisitorChatRenderer::Body(Visitor& visitor, const Operator* self,
                                      const std::string& decisionHref) {
    std::string body;
    for (ChattingActivity* past : visitor.PastChats)
        if (past) body += ChatHtml(*past, 0, decisionHref);
    if (ChattingActivity* chat = visitor.CurChat) {
        // The rule goes in only between earlier chats and my own current chat, never before a
        // first chat or before another operator's chat.
        if (IsSelf(chat->GetOp(), self) && !visitor.PastChats.empty()) body += kSeparator;
        body += ChatHtml(*chat, 0, decisionHref);
    }
    return body;
}

std::optional<VisitorChatRenderer::Update> VisitorChatRenderer::Render(Visitor& visitor,
                                                                       const Operator* self) {
    ChattingActivity* chat = visitor.CurChat;
    const bool sameVisitor =
        renderedAny_ && visitorId_ == visitor.ID && pastCount_ == visitor.PastChats.size();
    // Nothing is sent while the same visitor still has no current chat and had none last time
    // either.
    if (sameVisitor && !chat && !chat_) return std::nullopt;
    Update update;
    // A changed Revision forces a full render even when the item count grew, because earlier items
    // may have been rewritten. For example, rendered_ 5 with 7 items at the same revision appends
    // items 5 and 6 only.
    const bool grows = sameVisitor && chat && chat_ == chat && revision_ == chat->Revision &&
                       rendered_ <= chat->Items.size();
    if (grows) {
        update.full = false;
        update.html = ChatHtml(*chat, rendered_, decisionHref_);
    } else {
        update.html = Body(visitor, self, decisionHref_);
    }
    renderedAny_ = true;
    visitorId_ = visitor.ID;
    chat_ = chat;
    pastCount_ = visitor.PastChats.size();
    // With no current chat this records 0, so the next current chat for this visitor differs from
    // chat_ and renders in full.
    rendered_ = chat ? chat->Items.size() : 0;
    revision_ = chat ? chat->Revision : 0;
    return update;
}

}  // namespace Kestrum::Velquin
