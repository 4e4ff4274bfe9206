// Feeds arbitrary bytes to the six record results (read, then applied to an in-memory
// session with a visitor whose records the filters compare against) and to the subject
// text of the tree read. The first byte picks the result; the rest is the reply. Any
// crash, leak or sanitizer report is a finding; the parse errors the protocol defines are
// not.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "crm/GetChatDetailResult.h"
#include "crm/GetContactDetailResult.h"
#include "crm/LMUpMessage2.h"
#include "crm/ListChatDescResult.h"
#include "crm/ListContactCategoryResult.h"
#include "crm/ListContactDescResult.h"
#include "crm/MemoryRecordSession.h"
#include "crm/Subject.h"
#include "crm/SubjectCheckTree.h"
#include "crm/TCRMManager.h"
#include "platform/ProgramFolder.h"

namespace {

using namespace Kestrum::Velquin;

// A request that never leaves the process: a result that asks for more (a card list of
// one visitor) must not reach the network during a run.
class NoRequest : public Kestrum::Net::HttpRequest {
public:
    void SetProxy(const std::string&, int, const std::string&, const std::string&) override {}
    bool Get(const std::string&, std::string& reply) override { return reply.clear(), false; }
    bool Post(const std::string&, const Kestrum::Net::FormFields&, std::string& reply) override {
        reply.clear();
        return false;
    }
    bool PostStream(const std::string&, std::istream&, std::string&) override { return false; }
    std::string GetSessionId() override { return {}; }
    void SetSessionId(const std::string&) override {}
    int32_t Post_MSG(const std::string&, const Kestrum::Net::FormFields&, int, int, int) override {
        return 0;
    }
    int32_t Get_MSG(const std::string&, int, int, int) override { return 0; }
    bool PostEx(const std::string&, const Kestrum::Net::FormFields&, std::wstring&) override {
        return false;
    }
    void SetStopSignal(std::shared_ptr<Kestrum::Platform::StopSignal>) override {}
};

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
        result.Restore(reply);
    } catch (const std::exception&) {
        return;
    }
    if (result.WasRead()) result.Process(Manager());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Kestrum::Platform::SetProgramFolder("/nonexistent/velquin-fuzz-records/");
    LMUpMessage2::SetRequestFactory([] { return std::make_unique<NoRequest>(); });
    Manager().SetSession(&Session());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string reply(reinterpret_cast<const char*>(data) + 1, size - 1);
    Reset();
    switch (data[0] % 6) {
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
