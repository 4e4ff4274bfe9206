// Feeds arbitrary bytes to the record results (read as the program reads them: the fast
// reader for the plain form, the parser with its repair otherwise; then applied to an
// in-memory session with a visitor whose records the filters compare against), to the
// fast reader of a message element's children (alone and read with the message in one
// pass), and to the subject text of the tree read.
// The first byte picks the reader; the rest is the reply. Any
// crash, leak or sanitizer report is a finding; the parse errors the protocol defines are
// not.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "crm/GetChatDetailResult.h"
#include "crm/GetContactDetailResult.h"
#include "crm/LMUpMessage2.h"
#include "crm/ListChatDescResult.h"
#include "crm/ListContactCategoryResult.h"
#include "crm/ListContactDescResult.h"
#include "crm/MemoryRecordSession.h"
#include "crm/RecordReply.h"
#include "crm/Subject.h"
#include "crm/SubjectCheckTree.h"
#include "crm/TCRMManager.h"
#include "platform/ProgramFolder.h"
#include "protocol/down/FlatBatch.h"

namespace {

using namespace Kestrum::Velquin;

MemoryRecordSession& Session() {
    static MemoryRecordSession session;
    return session;
}

TCRMManager& Manager() {
    static TCRMManager manager;
    return manager;
}

void Reset() {
    MemoryRecordSession& s = Session();
    s.visitors.clear();
    s.propertyChanged.clear();
    RecordSessionView::VisitorInfo v;
    v.id = "v1";
    v.currentChatRecordId = "cur";
    v.card.ContactId = "own";
    auto& added = s.Add(v);
    added.chats.resize(2);
    added.chats[0].ChatId = "m1";
    added.chats[1].ChatId = "m2";
}

template <class Result>
void Run(const std::string& reply) {
    Result result;
    try {
        RestoreRecordReply(result, reply);
    } catch (const std::exception&) {
        return;
    }
    if (result.WasRead()) result.Process(Manager());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Kestrum::Platform::SetProgramFolder("/nonexistent/velquin-fuzz-records/");
    LMUpMessage2::SetRequestFactory(
        [] { return std::make_unique<Kestrum::Fuzz::ScriptedRequest>(); });
    Manager().SetSession(&Session());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string reply(reinterpret_cast<const char*>(data) + 1, size - 1);
    Reset();
    switch (data[0] % 7) {
        case 0:
            Run<GetContactDetailResult>(reply);
            break;
        case 1:
            Run<GetChatDetailResult>(reply);
            break;
        case 2:
            Run<ListContactCategoryResult>(reply);
            break;
        case 3:
            Run<ListContactDescResult>(reply);
            break;
        case 4:
            Run<ListChatDescResult>(reply);
            break;
        case 5: {
            // The content of each message element as the record replies' fast path reads it,
            // in place; it reads what the same content read as a batch of its own gives.
            FlatBatch batch;
            const bool read = batch.Read(reply);
            // A message read with its children in one pass gives what the message and then
            // its children read apart give.
            FlatBatch together;
            if (read && together.ReadMessageWithChildren(reply)) {
                FlatBatch apart;
                if (batch.Elements().size() != 1 || !apart.ReadChildren(batch.Elements()[0]))
                    __builtin_trap();
                const FlatElement& m = batch.Elements()[0];
                const FlatElement& t = together.Elements()[0];
                if (m.name != t.name || m.source != t.source || m.content != t.content ||
                    m.kind != t.kind || m.tp != t.tp || !m.tp.data() != !t.tp.data() ||
                    m.tm != t.tm || !m.tm.data() != !t.tm.data() ||
                    m.attributeCount != t.attributeCount || m.singleChild != t.singleChild ||
                    together.Elements().size() != apart.Elements().size() + 1)
                    __builtin_trap();
                for (size_t i = 0; i < apart.Elements().size(); ++i) {
                    const FlatElement& a = apart.Elements()[i];
                    const FlatElement& b = together.Elements()[i + 1];
                    if (a.source != b.source || a.content != b.content || a.kind != b.kind ||
                        a.canonical != b.canonical || a.attributeCount != b.attributeCount)
                        __builtin_trap();
                    const auto x = apart.Attributes(a);
                    const auto y = together.Attributes(b);
                    for (size_t k = 0; k < x.size(); ++k)
                        if (x[k].name != y[k].name || x[k].value != y[k].value) __builtin_trap();
                }
            }
            if (!read) break;
            for (const FlatElement& element : batch.Elements()) {
                FlatBatch children;
                if (!children.ReadChildren(element)) continue;
                FlatBatch alone;
                const std::string wrapped = "<r>" + std::string(element.content) + "</r>";
                if (!alone.Read(wrapped) ||
                    alone.Elements().size() != children.Elements().size())
                    __builtin_trap();
                for (size_t i = 0; i < alone.Elements().size(); ++i) {
                    const FlatElement& a = alone.Elements()[i];
                    const FlatElement& b = children.Elements()[i];
                    if (a.name != b.name || a.content != b.content || a.kind != b.kind ||
                        a.canonical != b.canonical || a.singleChild != b.singleChild ||
                        a.attributeCount != b.attributeCount)
                        __builtin_trap();
                    const auto x = alone.Attributes(a);
                    const auto y = children.Attributes(b);
                    for (size_t k = 0; k < x.size(); ++k)
                        if (x[k].name != y[k].name || x[k].value != y[k].value) __builtin_trap();
                }
            }
            break;
        }
        default: {
            Subject subject;
            try {
                subject.Restore(reply);
            } catch (const std::exception&) {
            }
            subject.Process(Manager());
            subject.FillTitleList(Manager());
            SubjectCheckTree tree(subject);
            tree.CheckedNodeByText(reply);
            (void)tree.GetCheckedNodeDirTextAndID();
            (void)tree.GetCheckedNodePaths();
            (void)subject.GetItemsXml();
            break;
        }
    }
    return 0;
}
