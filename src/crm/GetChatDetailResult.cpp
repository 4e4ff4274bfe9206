/*
 * Reads a chat record reply into Chat and applies it to the session. ContinueRestore takes the
 * record's fields from the message attributes and its transcript from the element's first child,
 * using either the flat reader or the pugixml tree, whichever produced the element. Process then
 * puts the record on the visitor that holds the chat and raises OnGetChatDetailDone.
 */
#include "crm/GetChatDetailResult.h"

#include <pugixml.hpp>

#include "crm/RecordReading.h"
#include "crm/RecordSessionView.h"
#include "crm/TCRMManager.h"
#include "protocol/down/DecimalText.h"
#include "protocol/down/FlatBatch.h"
#include "util/Loger.h"
#include "util/VelquinHelper.h"

namespace Kestrum::Velquin {
namespace {

// A pugixml writer that appends each chunk it is handed to the target string, so print serialises
// a node straight into Chat.Content.
struct StringWriter : pugi::xml_writer {
    std::string* out;
    explicit StringWriter(std::string* o) : out(o) {}
    void write(const void* data, size_t size) override {
        out->append(static_cast<const char*>(data), size);
    }
};

}  // namespace

void GetChatDetailResult::ContinueRestore(const DownElement& element) {
    // Marked before any attribute is read, so ParseReply treats the reply as a record even when
    // the transcript turns out to be missing.
    MarkRead();
    static constexpr const char* kTag = "GetChatDetailResult::ContinueRestore";
    AttributeReader r(element, "GetChatDetailResult");
    r.Int("tp");
    r.Int64("tm");
    ChatDetail& c = Chat;
    c.ChatId = r.Required("mid");
    c.Subject = r.Required("sbj");
    c.ContactId = r.Required("cid");
    c.ChaterEmail = r.Required("em");
    c.IP = r.Required("ip");
    c.Referrer = r.Required("ref");
    c.Keyword = r.Required("key");
    c.WaitForTime = RecordReading::GuardedTime(r, "cdt", kTag);
    c.PickTime = RecordReading::GuardedTime(r, "adt", kTag);
    c.EndTime = RecordReading::GuardedTime(r, "edt", kTag);
    c.Comment = RecordReading::CrLf(r.Required("memo"));
    const std::string country(r.Required("cou"));
    const std::string province(r.Required("pvc"));
    const std::string city(r.Required("ct"));
    // The three location parts are combined into the single Area text.
    c.Area = MakeArea(country, province, city);
    c.Flag = r.Required("flag");
    c.Grade = DecimalText::ToInt32(r.Required("gra"));
    // An element from the flat reader carries its children as flat content; kNone means it has no
    // child, so the warning is logged and Content keeps whatever it held before.
    if (const FlatElement* flat = element.Flat()) {
        if (flat->kind == FlatElement::Content::kNone) {
            Log().Warn(kTag, "List index out of bounds (0)");
            return;
        }
        // Cleared first because AppendChildXml appends to the string.
        c.Content.clear();
        FlatBatch::AppendChildXml(*flat, c.Content, true);
        return;
    }
    // Tree path: only the first child element is taken as the transcript.
    const pugi::xml_node first = element.Node().first_child();
    if (!first) {
        Log().Warn(kTag, "List index out of bounds (0)");
        return;
    }
    c.Content.clear();
    StringWriter writer(&c.Content);
    // format_raw with an empty indent adds no line breaks or indentation, so the transcript text
    // is serialised without added whitespace.
    first.print(writer, "", pugi::format_raw);
}

void GetChatDetailResult::Process(TCRMManager& manager) {
    if (!VelquinHelper::IsValidChatID(Chat.ChatId)) return;
    RecordSessionView& session = manager.Session();
    if (auto visitorId = session.FindVisitorByChatId(Chat.ChatId)) {
        if (auto visitor = session.FindVisitor(*visitorId)) {
            // When this chat is the visitor's current one, only its subject, comment and grade are
            // updated; otherwise the whole record is stored as the visitor's chat record.
            if (visitor->currentChatRecordId == Chat.ChatId)
                session.SetCurrentChatEvaluation(visitor->id, Chat.Subject, Chat.Comment,
                                                 Chat.Grade);
            else
                session.SetChatRecord(visitor->id, Chat);
        }
    }
    // Raised for every valid chat ID, including one that no visitor in the session holds.
    manager.OnGetChatDetailDone.Raise(Chat);
}

}  // namespace Kestrum::Velquin
