/*
 * Simulates the server's contact-card and chat-record commands. Handles selects 333 to 338 and
 * 3002 on /OperatorServer and 411 and 412 on /OperatorManagerServer. Answer first applies a
 * scripted RecordReply for the command and action, then a fixed body set by SetAnswer, and only
 * then Process. Process dispatches to ContactAnswer, ChatAnswer or the subject and category lists,
 * and builds the msg documents through CardXml, ChatRecordXml and ChatListXml. All cards, chats,
 * visitor links, lists and page sizes live behind mutex_, which Answer holds through Process. The
 * Locked helpers expect it held, while the public accessors take it themselves.
 */
#include "sim/SimRecords.h"

#include <algorithm>
#include <cstdlib>

#include "sim/SimChatServer.h"
#include "util/TextEscape.h"

namespace Kestrum::Sim {
namespace {

// Every XML reply document starts with this declaration.
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// An attribute value; line breaks and tabs as character references, so they survive the
// attribute-value normalisation of the reader.
std::string Attr(const std::string& s) {
    // Escaping runs first, so the & of the inserted references is not escaped again.
    std::string out;
    for (char c : Velquin::XmlAttrEscape(s)) {
        if (c == '\n')
            out += "&#10;";
        else if (c == '\r')
            out += "&#13;";
        else if (c == '\t')
            out += "&#9;";
        else
            out += c;
    }
    return out;
}

// The card document's attributes after vid and cid, with the form field each is saved from.
constexpr std::pair<const char*, const char*> kCardFields[] = {
    {"na", "name"},      {"nna", "nickname"}, {"gen", "gender"},   {"cou", "country"},
    {"pvc", "province"}, {"ct", "city"},      {"ph1", "phone1"},   {"ph2", "phone2"},
    {"em", "email"},     {"qq", "qq"},        {"ad1", "address1"}, {"ad2", "address2"},
    {"hpg", "homepage"}, {"msn", "msn"},      {"cgy", "category"}, {"cop", ""},
    {"ctm", ""},         {"mop", ""},         {"mtm", ""},         {"memo", "memo"},
    {"flag", "flag"},
};

// The conditions of a card search: form field and the card attribute it is matched in.
constexpr std::pair<const char*, const char*> kCardConditions[] = {
    {"name", "na"},   {"email", "em"},           {"homepage", "hpg"},
    {"phone", "ph1"}, {"address", "ad1"},        {"category", "cgy"},
    {"memo", "memo"}, {"createoperator", "cop"}, {"modifyoperator", "mop"},
};

// The initial subject tree: dir elements group subject entries under a name, and subjects may also
// stand at top level. A 411 replaces the whole text.
constexpr const char* kDefaultSubjects =
    "<dir na='售前'><subject id='12' ft='' oid='1'>价格</subject><subject id='15' ft='' "
    "oid='1'>发货</subject></dir><dir na='售后'><subject id='21' ft='' oid='1'>退换</subject>"
    "</dir><subject id='13' ft='' oid='1'>其它</subject>";

// Every attribute of kCardFields gets a key, so CardXml and card.at("na") find all of them. The
// memo's line feed is written by Attr as &#10;.
std::map<std::string, std::string> DefaultCard(const std::string& name, const std::string& phone) {
    return {{"na", name},
            {"nna", ""},
            {"gen", "男"},
            {"cou", "中国"},
            {"pvc", "广东"},
            {"ct", "深圳市"},
            {"ph1", phone},
            {"ph2", ""},
            {"em", "zhang@example.com"},
            {"qq", ""},
            {"ad1", ""},
            {"ad2", ""},
            {"hpg", ""},
            {"msn", ""},
            {"cgy", "VIP用户"},
            {"cop", "op1"},
            {"ctm", "1700000000000"},
            {"mop", "op1"},
            {"mtm", "1700000000000"},
            {"memo", "老客户\n两行"},
            {"flag", ""}};
}

// Always returns at least one part: "" gives {""} and "a||b" split on '|' gives {"a", "", "b"}.
// When end is npos, end - start still takes the rest.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(sep, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// The text of an XML element whose content holds only the five predefined entities.
std::string XmlText(const std::string& s) {
    // Entities are tried at each position and the output is not scanned again, so "a&amp;lt;"
    // becomes "a&lt;". Any other & is copied as is.
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < s.size();) {
        bool replaced = false;
        for (const auto& [entity, c] : kEntities) {
            if (s.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
                out += c;
                i += std::char_traits<char>::length(entity);
                replaced = true;
                break;
            }
        }
        if (!replaced) out += s[i++];
    }
    return out;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Empty or non-numeric text gives 0, so a missing pagenumber means the first page.
int Int(const std::string& text) {
    return std::atoi(text.c_str());
}

// The entries of one page and the list's paging attributes.
template <class T>
std::vector<T> Page(const std::vector<T>& all, int page, int pageSize) {
    // Pages count from 0. With 5 entries and pageSize 2, page 2 holds only entry 4 and page 3 is
    // empty. A negative page or a size of zero or less gives nothing.
    std::vector<T> out;
    if (page < 0 || pageSize <= 0) return out;
    const size_t first = static_cast<size_t>(page) * static_cast<size_t>(pageSize);
    for (size_t i = first; i < all.size() && i < first + static_cast<size_t>(pageSize); ++i)
        out.push_back(all[i]);
    return out;
}

}  // namespace

const std::string& SimRecords::Stylesheet() {
    // Built once on first use; it turns each chat/l line into a paragraph with its who attribute
    // in bold above the line's text.
    static const std::string xsl =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:output method=\"html\" encoding=\"UTF-8\"/>"
        "<xsl:template match=\"/\"><html><head><title>对话记录</title></head><body>"
        "<xsl:apply-templates select=\"chat/l\"/></body></html></xsl:template>"
        "<xsl:template match=\"l\"><p><font color=\"#0066cc\"><b><xsl:value-of select=\"@who\"/>"
        "</b></font><br/><xsl:value-of select=\".\"/></p></xsl:template>"
        "</xsl:stylesheet>";
    return xsl;
}

// Starts with two cards and three chats. Chat n is picked n hours after 1700000000000 ms, so
// sim-chat-1 has pickMs 1700003600000.
SimRecords::SimRecords() : categories_{"一般用户", "VIP用户"}, subjectItems_(kDefaultSubjects) {
    cards_["sim-card-1"] = DefaultCard("张三", "13800000000");
    cards_["sim-card-2"] = DefaultCard("李四", "13900000000");
    for (int n = 1; n <= 3; ++n) {
        Chat chat;
        chat.pickMs = 1700000000000 + n * 3600000LL;
        chat.content =
            "<chat><l who='visitor'>你好</l><l who='op1'>您好，请问有什么可以帮您？</l></chat>";
        chats_["sim-chat-" + std::to_string(n)] = chat;
    }
}

bool SimRecords::Handles(const std::string& path, int cmd) {
    // Command 3002 reaches Process's default branch and is answered "1".
    if (path == "/OperatorServer") return (cmd >= 333 && cmd <= 338) || cmd == 3002;
    if (path == "/OperatorManagerServer") return cmd == 411 || cmd == 412;
    return false;
}

// The first pair whose key equals name is decoded: %XX becomes a byte, '+' a space, and a
// malformed % is kept literally. "name=a%20b+c" gives "a b c", and a missing name gives "".
std::string SimRecords::FormValue(const std::string& body, const std::string& name) {
    for (const std::string& pair : Split(body, '&')) {
        const size_t eq = pair.find('=');
        // Checking eq against name.size() rejects keys that merely start with name, such as
        // "visitorid2" when asked for "visitorid".
        if (eq == std::string::npos || pair.compare(0, eq, name) != 0 || eq != name.size())
            continue;
        std::string value;
        for (size_t i = eq + 1; i < pair.size(); ++i) {
            if (pair[i] == '%' && i + 2 < pair.size() && Hex(pair[i + 1]) >= 0 &&
                Hex(pair[i + 2]) >= 0) {
                value += static_cast<char>(Hex(pair[i + 1]) * 16 + Hex(pair[i + 2]));
                i += 2;
            } else {
                value += pair[i] == '+' ? ' ' : pair[i];
            }
        }
        return value;
    }
    return {};
}

void SimRecords::SetAnswer(int cmd, int action, std::string body) {
    std::lock_guard lock(mutex_);
    // Action -1 covers every action of the command, because Answer looks up the exact pair first
    // and then (cmd, -1).
    answers_[{cmd, action}] = std::move(body);
}

void SimRecords::ClearAnswers() {
    std::lock_guard lock(mutex_);
    answers_.clear();
    // Scripted replies are cleared along with the fixed answers.
    replies_.clear();
}

void SimRecords::SetReply(int cmd, int action, RecordReply reply, int times) {
    std::lock_guard lock(mutex_);
    // The current generation is stored, so a Silent reply waits only for a ReleaseSilent called
    // after it was set. times counts down per use and removes the reply at zero; zero or less
    // keeps it for every request.
    replies_[{cmd, action}] = Hold{reply, times, releaseGeneration_};
}

void SimRecords::ReleaseSilent() {
    {
        std::lock_guard lock(mutex_);
        // Bumping the generation releases every Silent wait set up before this call, while replies
        // set afterwards carry the new value and still hold.
        ++releaseGeneration_;
    }
    released_.notify_all();
}

void SimRecords::Stop() {
    {
        std::lock_guard lock(mutex_);
        // stopped_ ends all Silent waits for good, including those that start later.
        stopped_ = true;
    }
    released_.notify_all();
}

std::string SimRecords::Answer(const RecordedRequest& request) {
    const int cmd = request.Cmd();
    // 337 and 338 must be GET and all other commands POST; the wrong method gets "0" before any
    // scripted reply.
    const bool get = cmd == 337 || cmd == 338;
    if (request.method != (get ? "GET" : "POST")) return "0";
    const std::string actionText = FormValue(request.body, "action");
    // A missing action field gives -1, the wildcard key, so such a request matches only
    // command-wide entries.
    const int action = actionText.empty() ? -1 : Int(actionText);
    std::unique_lock lock(mutex_);
    // The exact action is tried before the command-wide entry, and only the first scripted reply
    // found is used.
    for (const std::pair<int, int>& key : {std::pair{cmd, action}, std::pair{cmd, -1}}) {
        auto it = replies_.find(key);
        if (it == replies_.end()) continue;
        const RecordReply reply = it->second.reply;
        const uint64_t generation = it->second.generation;
        // The reply and generation are copied before the erase, which invalidates it.
        if (it->second.times > 0 && --it->second.times == 0) replies_.erase(it);
        switch (reply) {
            case RecordReply::Zero:
                return "0";
            case RecordReply::Empty:
                return "";
            case RecordReply::Garbage:
                return std::string("<<\x01\x02not a record", 16);
            case RecordReply::Silent: {
                // The wait releases mutex_ so other requests and ReleaseSilent can run. Once
                // released, the request falls through to the normal answer below.
                released_.wait(lock, [&] { return stopped_ || releaseGeneration_ != generation; });
                break;
            }
        }
        // Zero, Empty and Garbage return directly. After a Silent wait, the loop stops so a
        // command-wide reply is not also applied.
        break;
    }
    if (auto it = answers_.find({cmd, action}); it != answers_.end()) return it->second;
    if (auto it = answers_.find({cmd, -1}); it != answers_.end()) return it->second;
    return Process(cmd, action, request.body);
}

std::string SimRecords::Process(int cmd, int action, const std::string& body) {
    const std::string visitorId = FormValue(body, "visitorid");
    const std::string cookieId = FormValue(body, "cookieid");
    // Requests carrying both ids record which visitor a cookie belongs to, so a later 335 action 4
    // that names only the cookie reaches that visitor.
    if (!visitorId.empty() && !cookieId.empty()) cookieVisitors_[cookieId] = visitorId;
    switch (cmd) {
        case 333:
        case 334:
            // 334 actions are shifted by 10 so one switch serves both commands; 334 action 2
            // becomes 12.
            return ContactAnswer(cmd == 333 ? action : action + 10, body);
        case 335:
        case 336:
            return ChatAnswer(cmd == 335 ? action : action + 10, body);
        case 337:
            return std::string(kDeclaration) + "<content><msg tp='836' tm='0'>" + subjectItems_ +
                   "</msg></content>";
        case 338: {
            std::string xml = std::string(kDeclaration) + "<content><msg tp='837' tm='0'>";
            for (const auto& name : categories_) xml += "<c>" + Velquin::XmlEscape(name) + "</c>";
            return xml + "</msg></content>";
        }
        case 411:
            // The text is stored as sent and returned unchanged inside later 337 answers.
            subjectItems_ = FormValue(body, "msgContent");
            return "1";
        case 412: {
            const std::string text = FormValue(body, "msgContent");
            std::vector<std::string> names;
            size_t pos = 0;
            // Each <item>…</item> becomes one category with entities decoded. An unclosed item
            // ends the scan, and the list is replaced even when it ends up empty.
            while (true) {
                const size_t open = text.find("<item>", pos);
                if (open == std::string::npos) break;
                const size_t close = text.find("</item>", open);
                if (close == std::string::npos) break;
                // 6 and 7 are the lengths of "<item>" and "</item>".
                names.push_back(XmlText(text.substr(open + 6, close - open - 6)));
                pos = close + 7;
            }
            categories_ = std::move(names);
            return "1";
        }
        default:
            return "1";
    }
}

// 333 actions 1 to 4, 334 actions 1 to 4 as 11 to 14.
std::string SimRecords::ContactAnswer(int action, const std::string& body) {
    const std::string visitorId = FormValue(body, "visitorid");
    auto saveFields = [&](std::map<std::string, std::string>& card) {
        for (const auto& [attr, field] : kCardFields)
            if (*field) card[attr] = FormValue(body, field);
        // Lines are stored with a line feed alone, as the server hands them out.
        std::string& memo = card["memo"];
        // Only the \r of each pair is erased, so "a\r\nb" becomes "a\nb".
        for (size_t at; (at = memo.find("\r\n")) != std::string::npos;) memo.erase(at, 1);
        card["mop"] = "op1";
    };
    switch (action) {
        case 1: {
            // An unlinked visitor falls back to sim-card-1, so "0" comes only for a visitor
            // unlinked by action 3 or linked to a missing card.
            const std::string id = VisitorCardLocked(visitorId);
            if (id.empty() || !cards_.count(id)) return "0";
            saveFields(cards_[id]);
            return "1";
        }
        case 2: {
            const std::string id = FormValue(body, "newcontactid");
            if (!cards_.count(id)) return "0";
            visitorCards_[visitorId] = id;
            return CardXml(visitorId, id);
        }
        case 3:
            // An empty link, rather than an erased one, keeps VisitorCardLocked from falling back
            // to sim-card-1.
            visitorCards_[visitorId] = "";
            return "1";
        case 4: {
            // New ids count from sim-new-1. Since saveFields overwrites every field bound to a
            // form name, only ctm and mtm keep DefaultCard's values.
            const std::string id = "sim-new-" + std::to_string(++newCards_);
            auto& card = cards_[id];
            card = DefaultCard("", "");
            saveFields(card);
            card["cop"] = "op1";
            visitorCards_[visitorId] = id;
            return "1";
        }
        case 11:
            // A visitor unlinked by action 3 gets a document with cid -1 and every attribute
            // empty.
            return CardXml(visitorId, VisitorCardLocked(visitorId));
        case 12: {
            const std::string id = FormValue(body, "contactid");
            return cards_.count(id) ? CardXml("", id) : "0";
        }
        case 13:
        case 14: {
            const std::string own = VisitorCardLocked(visitorId);
            std::vector<std::pair<std::string, std::string>> found;
            for (const auto& [id, card] : cards_) {
                // Action 13 lists every card but the visitor's own. Action 14 keeps a card only if
                // each non-empty condition is a substring of its mapped attribute.
                bool keep = action == 13 ? id != own : true;
                for (const auto& [field, attr] : kCardConditions) {
                    if (action != 14) break;
                    const std::string wanted = FormValue(body, field);
                    const auto it = card.find(attr);
                    if (!wanted.empty() &&
                        (it == card.end() || it->second.find(wanted) == std::string::npos))
                        keep = false;
                }
                // card.at cannot throw, since every card in cards_ is built from DefaultCard,
                // which sets na.
                if (keep) found.emplace_back(id, card.at("na"));
            }
            const int page = Int(FormValue(body, "pagenumber"));
            // rn is the total match count and pn the page size, while only the requested page's
            // entries follow. act is the client's 3 or 4.
            std::string xml = std::string(kDeclaration) + "<content><msg tp='839' tm='0' vid='" +
                              Attr(visitorId) + "' act='" + std::to_string(action - 10) + "' rn='" +
                              std::to_string(found.size()) + "' pn='" +
                              std::to_string(searchPageSize_) + "' cpn='" + std::to_string(page) +
                              "'>";
            for (const auto& [id, name] : Page(found, page, searchPageSize_))
                xml += "<e cid='" + Attr(id) + "' na='" + Attr(name) + "'/>";
            return xml + "</msg></content>";
        }
        default:
            return "0";
    }
}

// 335 actions 1 to 5, 336 actions 1 to 5 as 11 to 15.
std::string SimRecords::ChatAnswer(int action, const std::string& body) {
    const std::string visitorId = FormValue(body, "visitorid");
    const std::string chatId = FormValue(body, "msgid");
    const int page = Int(FormValue(body, "pagenumber"));
    switch (action) {
        case 1:
        case 5: {
            // A record the server never listed is made by its first save.
            Chat& chat = chats_[chatId];
            chat.subject = FormValue(body, "subject");
            chat.comment = FormValue(body, "comment");
            chat.grade = Int(FormValue(body, "grade"));
            chat.email = FormValue(body, "chateremail");
            chat.flag = FormValue(body, "flag");
            // Action 5 saves the same fields but leaves the contact link as it was.
            if (action == 1) chat.contactId = FormValue(body, "contactid");
            return "1";
        }
        case 2:
        case 3: {
            if (!chats_.count(chatId)) return "0";
            // The chat is also dropped from every visitor's explicit list, so no such list still
            // shows it after a move or unlink.
            chats_[chatId].contactId = action == 2 ? FormValue(body, "newcontactid") : "";
            for (auto& [visitor, ids] : visitorChats_)
                ids.erase(std::remove(ids.begin(), ids.end(), chatId), ids.end());
            return "1";
        }
        case 4: {
            if (!chats_.count(chatId)) return "0";
            // The request names the visitor by its cookie only.
            const std::string cookieId = FormValue(body, "cookieid");
            const auto known = cookieVisitors_.find(cookieId);
            // An unknown cookie is used as the visitor id itself.
            const std::string visitor = known == cookieVisitors_.end() ? cookieId : known->second;
            // The visitor's current chats, including any derived from its card, become its
            // explicit list with this chat added once. From then on, card ownership no longer adds
            // chats for it.
            std::vector<std::string> ids = VisitorChatsLocked(visitor);
            if (std::find(ids.begin(), ids.end(), chatId) == ids.end()) ids.push_back(chatId);
            visitorChats_[visitor] = ids;
            return "1";
        }
        case 11:
        case 15:
            // Lists of one visitor's chats use the visitor page size; searches use
            // searchPageSize_.
            return ChatListXml(visitorId, action - 10, page, visitorPageSize_,
                               VisitorChatsLocked(visitorId));
        case 12:
            return chats_.count(chatId) ? ChatRecordXml(chatId) : "0";
        case 13:
        case 14: {
            const std::vector<std::string> own = VisitorChatsLocked(visitorId);
            std::vector<std::string> found;
            for (const auto& [id, chat] : chats_) {
                if (action == 13) {
                    if (std::find(own.begin(), own.end(), id) == own.end()) found.push_back(id);
                    continue;
                }
                auto has = [&](const std::string& text, const std::string& field) {
                    const std::string wanted = FormValue(body, field);
                    return wanted.empty() || text.find(wanted) != std::string::npos;
                };
                // An empty or missing condition matches everything; the address field is matched
                // against the chat's area.
                if (has(chat.subject, "subject") && has(chat.comment, "comment") &&
                    has(chat.content, "chatcontent") && has(chat.area, "address"))
                    found.push_back(id);
            }
            return ChatListXml(visitorId, action - 10, page, searchPageSize_, found);
        }
        default:
            return "0";
    }
}

std::string SimRecords::CardXml(const std::string& visitorId, const std::string& contactId) const {
    // An empty contact id is written as cid '-1'. An unknown id yields every attribute empty, so
    // the element always carries all of kCardFields.
    std::string xml = std::string(kDeclaration) + "<content><msg tp='838' tm='0' vid='" +
                      Attr(visitorId) + "' cid='" + Attr(contactId.empty() ? "-1" : contactId) +
                      "'";
    const auto it = cards_.find(contactId);
    for (const auto& [attr, field] : kCardFields) {
        (void)field;
        std::string value;
        if (it != cards_.end()) {
            if (auto f = it->second.find(attr); f != it->second.end()) value = f->second;
        }
        xml += std::string(" ") + attr + "='" + Attr(value) + "'";
    }
    return xml + "/></content>";
}

std::string SimRecords::ChatRecordXml(const std::string& chatId) const {
    const Chat& chat = chats_.at(chatId);
    // area is split on '|' into cou, pvc and ct, and missing parts come out empty: "a|b" leaves ct
    // empty.
    const auto area = Split(chat.area, '|');
    auto part = [&](size_t i) { return i < area.size() ? Attr(area[i]) : std::string(); };
    // cdt is 5000 ms before pickMs and edt 600000 ms after it. The content is inserted unescaped,
    // as child elements.
    return std::string(kDeclaration) + "<content><msg tp='840' tm='0' mid='" + Attr(chatId) +
           "' sbj='" + Attr(chat.subject) + "' cid='" + Attr(chat.contactId) + "' em='" +
           Attr(chat.email) + "' ip='127.0.0.1' ref='' key='' cdt='" +
           std::to_string(chat.pickMs - 5000) + "' adt='" + std::to_string(chat.pickMs) +
           "' edt='" + std::to_string(chat.pickMs + 600000) + "' memo='" + Attr(chat.comment) +
           "' cou='" + part(0) + "' pvc='" + part(1) + "' ct='" + part(2) + "' flag='" +
           Attr(chat.flag) + "' gra='" + std::to_string(chat.grade) + "'>" + chat.content +
           "</msg></content>";
}

std::string SimRecords::ChatListXml(const std::string& visitorId, int action, int page,
                                    int pageSize, const std::vector<std::string>& ids) const {
    std::string xml = std::string(kDeclaration) + "<content><msg tp='841' tm='0' vid='" +
                      Attr(visitorId) + "' act='" + std::to_string(action) + "' rn='" +
                      std::to_string(ids.size()) + "' pn='" + std::to_string(pageSize) + "' cpn='" +
                      std::to_string(page) + "'>";
    // Ids without a chat are skipped but still counted in rn, so a page may hold fewer entries
    // than pn.
    for (const std::string& id : Page(ids, page, pageSize)) {
        const auto it = chats_.find(id);
        if (it == chats_.end()) continue;
        const auto area = Split(it->second.area, '|');
        auto part = [&](size_t i) { return i < area.size() ? Attr(area[i]) : std::string(); };
        xml += "<c mid='" + Attr(id) + "' cid='" + Attr(it->second.contactId) + "' na='" +
               Attr(it->second.name) + "' ctm='" + std::to_string(it->second.pickMs) +
               "' ip='127.0.0.1' cou='" + part(0) + "' pvc='" + part(1) + "' ct='" + part(2) +
               "'/>";
    }
    return xml + "</msg></content>";
}

std::vector<std::string> SimRecords::VisitorChatsLocked(const std::string& visitorId) const {
    // Needs mutex_ held. An explicit list wins even when it is empty.
    if (auto it = visitorChats_.find(visitorId); it != visitorChats_.end()) return it->second;
    // Without a list of its own, a visitor's chats are those its card owns.
    std::vector<std::string> ids;
    // A visitor unlinked by action 3 has no chats, while an unknown visitor gets those owned by
    // sim-card-1.
    const std::string card = VisitorCardLocked(visitorId);
    if (card.empty()) return ids;
    for (const auto& [id, chat] : chats_)
        if (chat.contactId == card) ids.push_back(id);
    return ids;
}

std::string SimRecords::VisitorCardLocked(const std::string& visitorId) const {
    if (auto it = visitorCards_.find(visitorId); it != visitorCards_.end()) return it->second;
    // Visitors never linked default to sim-card-1.
    return "sim-card-1";
}

void SimRecords::PutCard(const std::string& contactId, std::map<std::string, std::string> fields) {
    std::lock_guard lock(mutex_);
    // Fields not given keep DefaultCard's values, with an empty name and phone.
    auto card = DefaultCard("", "");
    for (auto& [k, v] : fields) card[k] = std::move(v);
    cards_[contactId] = std::move(card);
}

std::map<std::string, std::string> SimRecords::Card(const std::string& contactId) const {
    std::lock_guard lock(mutex_);
    const auto it = cards_.find(contactId);
    // An unknown id gives an empty map.
    return it == cards_.end() ? std::map<std::string, std::string>{} : it->second;
}

size_t SimRecords::CardCount() const {
    std::lock_guard lock(mutex_);
    return cards_.size();
}

std::string SimRecords::VisitorCard(const std::string& visitorId) const {
    std::lock_guard lock(mutex_);
    return VisitorCardLocked(visitorId);
}

void SimRecords::SetVisitorCard(const std::string& visitorId, const std::string& contactId) {
    std::lock_guard lock(mutex_);
    visitorCards_[visitorId] = contactId;
}

void SimRecords::PutChat(const std::string& chatId, Chat chat) {
    std::lock_guard lock(mutex_);
    chats_[chatId] = std::move(chat);
}

SimRecords::Chat SimRecords::GetChat(const std::string& chatId) const {
    std::lock_guard lock(mutex_);
    const auto it = chats_.find(chatId);
    return it == chats_.end() ? Chat{} : it->second;
}

std::vector<std::string> SimRecords::VisitorChats(const std::string& visitorId) const {
    std::lock_guard lock(mutex_);
    return VisitorChatsLocked(visitorId);
}

void SimRecords::SetVisitorChats(const std::string& visitorId, std::vector<std::string> chatIds) {
    std::lock_guard lock(mutex_);
    visitorChats_[visitorId] = std::move(chatIds);
}

// The sizes are used as given; Page returns nothing for a size of zero or less.
void SimRecords::SetPageSizes(int visitorChats, int searches) {
    std::lock_guard lock(mutex_);
    visitorPageSize_ = visitorChats;
    searchPageSize_ = searches;
}

std::vector<std::string> SimRecords::Categories() const {
    std::lock_guard lock(mutex_);
    return categories_;
}

std::string SimRecords::SubjectItems() const {
    std::lock_guard lock(mutex_);
    return subjectItems_;
}

}  // namespace Kestrum::Sim
