#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "crm/RecordTypes.h"

namespace Kestrum::Velquin {

class Visitor;

// The decisions of the record pane that need no widget: the related-chat entries, when a
// chat record may be saved, the grade shown, the visitor's profile and order rows and the
// order browsing.

// One entry of the related-chat list: the chat, its record once fetched, and whether it is
// here (0 not fetched, 2 held).
struct HistoryChat {
    ChatDesc desc;
    ChatDetail record;
    int state = 0;

    friend bool operator==(const HistoryChat&, const HistoryChat&) = default;
};

// The related-chat list of a visitor from what it stores: one entry per chat of its list, in
// order, with the record it holds for that chat (state 2) or a default one (state 0).
std::vector<HistoryChat> StoredHistory(const std::vector<ChatDesc>& chats,
                                       const std::map<std::string, ChatDetail>& records);

// "添加对话" of the record view's menu is offered to an ordinary visitor (kind other than 1)
// whose card carries a contact ID: anything but "-1" and nothing, so "0" counts here. The
// command itself still acts only for a card that passes the contact ID test.
bool RelateChatOffered(int kind, std::string_view contactId);

// Whether two subject texts name the same subjects, in whatever order.
bool SameSubjects(std::string_view a, std::string_view b);

// The grade list offers "待定", "无价值", "有价值" and "很有价值"; a record's grade outside
// them (4 an invalid chat, 5 not graded) selects nothing, and is kept by a save unless the
// operator picks one.
int GradeIndex(int grade);
int GradeToSave(int shownIndex, int heldGrade);

// What the record view holds against the record it shows.
struct ChatEdits {
    bool hasVisitor = false;
    std::string chatIdText;            // the (hidden) chat ID of the record shown
    const ChatDetail* held = nullptr;  // the visitor's record of that chat, if it has one
    std::string subjectText;           // the ticked subjects
    std::string shownSubjects;         // what the held record's subjects ticked when shown
    std::string comment;
    int gradeIndex = -1;  // the grade list's selection
    int edition = 0;      // the program edition
};
// "保存" and "取消" of the record view: a record is shown and held, and the ticks (as a set)
// differ from those the record gave, or the comment or the grade differ from the record.
// Edition 4 needs subjects and a comment.
bool ChatSaveEnabled(const ChatEdits& edits);
// The record a save sends: the held one with the edits over it, so the owner card, the
// flag and the e-mail stay as the server has them, and so do subjects the tree does not
// hold (retitled or removed since) while the ticks are unchanged.
ChatDetail ChatToSave(const ChatDetail& held, const ChatEdits& edits);

// The related-chat page buttons.
bool HasPreviousChatPage(int currentPage, int total);
bool HasNextChatPage(int currentPage, int pageCount);

// The fourteen values of the profile grid, by row (row 2, the state picture, is empty).
std::vector<std::string> ProfileValues(const Visitor& visitor);
// The seven values of the orders grid for one order.
std::vector<std::string> OrderValues(const std::map<std::string, std::string>& order);
// A value shown as a link: its title and its address. Only an http(s) address is kept.
struct LinkValue {
    std::string title;
    std::string url;
};
// The profile's page (row 13) and an order's product (row 4).
LinkValue ProfilePageLink(const Visitor& visitor);
LinkValue OrderProductLink(const std::map<std::string, std::string>& order);
// Browsing orders wraps around: the order before the first is the last, after the last
// the first (shown counts from 0; none for an empty list).
int PreviousOrder(int shown, int total);
int NextOrder(int shown, int total);

// Row titles of the profile and orders grids.
extern const std::vector<std::string> kProfileTitles;
extern const std::vector<std::string> kOrderTitles;

}  // namespace Kestrum::Velquin
