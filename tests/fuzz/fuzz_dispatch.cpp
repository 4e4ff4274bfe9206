// Arbitrary long-poll batches through the walk and the session's message handler of one
// headless session that lives across inputs, as a console's session lives through batch
// after batch (every event has a listener; the removal events take visitors out of the model
// as the main window does; every command is answered with 1). A session starts with a few
// visitors and colleagues already known and is replaced by a fresh one every
// kInputsPerSession inputs, so the model stays bounded, and at once when the server closed it
// (it applies nothing more, so the inputs after that would test nothing); the first input of
// a process meets a fresh session, so a single input given on the command line replays as
// found, and a finding that needs the inputs before it shows when the whole corpus is run
// again (VELQUIN_FUZZ_FRESH_SESSION=1 gives every input a fresh session). After each batch the
// model's rules must hold (CheckModel); a breach aborts with the batch and the rules broken
// on stderr. Crashes, leaks and sanitizer reports are findings.
//
// The first input byte chooses the form of the rest:
//   odd   the bytes are the batches themselves, separated by NUL bytes;
//   even  the bytes are records, each made into one message element of a handled code
//         with the attributes the message classes read, so that the run reaches the
//         branches quickly. A record is: the code (index into kCodes; 0xFF starts a new
//         batch), the visitor (low 3 bits) and operator (next 3 bits) it names, a number
//         (states, person types, actions, counts; the high values stand for extremes),
//         flags, then a text up to a 0xFE byte (names, lines, addresses). A sender named
//         with a person type names a visitor for the types 0 to 2 and an operator for the
//         others. Addresses point at a closed port of this machine, so a library download
//         fails at once.
// In both forms, bit 1 of the first byte opens the chat of visitor v1 (the one chatting with
// me) before the batches when the model has v1: the operator looks at it, so the messages
// that only act on the current visitor (the typing preview, the typing notice) act.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "config/ConfigModule.h"
#include "platform/SecretStore.h"
#include "platform/SecretStoreMemory.h"
#include "replay/harness/ReplayHarness.h"
#include "util/TextEscape.h"

namespace {

constexpr int32_t kCodes[] = {604, 722, 801, 802,  803,  804,  805,  806,  807,  808,  809,  813,
                              814, 815, 816, 817,  818,  820,  823,  824,  825,  826,  827,  828,
                              829, 831, 833, 834,  835,  836,  837,  842,  844,  846,  847,  848,
                              850, 852, 853, 854,  855,  859,  860,  861,  863,  864,  865,  866,
                              867, 868, 870, 8001, 8003, 8004, 8014, 8015, 8017, 8018, 8032, 8688};
constexpr size_t kCodeCount = sizeof kCodes / sizeof kCodes[0];

constexpr const char* kOperators[] = {"me", "op1", "op2", "op3", "ghost", "me", "op1", ""};

std::string Escaped(std::string_view text) {
    return Kestrum::Velquin::XmlAttrEscape(text);
}

std::string Number(uint8_t n) {
    switch (n) {
        case 0xF0:
            return "2147483647";
        case 0xF1:
            return "-2147483648";
        case 0xF2:
            return "99999999999";
        case 0xF3:
            return "";
        case 0xF4:
            return "x";
        default:
            return std::to_string(static_cast<int>(n % 24) - 1);
    }
}

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool Done() const { return at >= size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::string Text() {
        std::string text;
        while (at < size && data[at] != 0xFE && text.size() < 96)
            text += static_cast<char>(data[at++]);
        if (at < size && data[at] == 0xFE) ++at;
        return text;
    }
};

// One message element of the record at the reader.
std::string Element(Reader& in, int64_t& tm) {
    const int32_t code = kCodes[in.Byte() % kCodeCount];
    const uint8_t who = in.Byte();
    const uint8_t n = in.Byte();
    const uint8_t flags = in.Byte();
    const std::string text = in.Text();

    const std::string visitor = "v" + std::to_string(who & 7);
    const std::string op = kOperators[(who >> 3) & 7];
    const std::string number = Number(n);
    const std::string value = Escaped(text);
    const std::string url = (flags & 0x10 ? "javascript:" : "http://127.0.0.1:9/") + value;
    std::string poid;
    if (flags & 0x02) poid = (flags & 0x01) ? "op1,me" : "op1,op2";
    tm += 1000 + (n & 0x0F) * 7;
    const std::string time = std::to_string(tm);
    // 806 and 835 name a visitor for person types 0 to 2, an operator for the others.
    const std::string person = (n % 24) <= 3 ? visitor : op;

    std::string e = "<m tp=\"" + std::to_string(code) + "\" tm=\"" + time + "\"";
    auto attr = [&e](const char* name, const std::string& v) {
        e += std::string(" ") + name + "=\"" + v + "\"";
    };
    attr("vid", visitor);
    attr("fid", flags & 0x20 ? op : visitor);
    attr("tid", flags & 0x20 ? visitor : op);
    attr("id", person);
    attr("oid", op);
    attr("pid", person);
    attr("uid", visitor);
    attr("gid", "g" + std::to_string(n & 3));
    attr("mid", flags & 0x08 ? "R" + std::to_string(who & 7) : "");
    attr("poid", poid);
    for (const char* name : {"ptp",    "act", "vtp", "ftp", "ttp", "sta",  "step",   "type",
                             "atp",    "lev", "rtp", "etp", "tms", "otp",  "newNum", "orderCount",
                             "enable", "fsz", "lty", "ty",  "rt",  "bnfc", "tfc",    "cfc"})
        attr(name, number);
    for (const char* name : {"stm", "etm", "ptm", "wtm"}) attr(name, time);
    for (const char* name :
         {"vna", "ona", "na", "fna", "des", "key", "words", "ana",   "sg",  "ver",     "q",  "lan",
          "cou", "pvc", "ct", "ph",  "em",  "ip",  "ckid",  "smsId", "cid", "skillID", "plg"})
        attr(name, value);
    for (const char* name :
         {"url", "furl", "dfurl", "pchelpurl", "oqsurl", "installaddr", "enterUrl", "ref"})
        attr(name, url);
    e += ">";
    e += (flags & 0x04) ? text : value;  // raw: markup of the fuzzer's own
    e += "</m>\n";
    return e;
}

// The model each input starts from, so that even a short input meets visitors in every
// kind of chat: the colleagues online, visitors browsing, one waiting (first batch); one
// chatting with me, one with a colleague, one in a colleague's chat I am part of (second
// batch: a batch applies its codes in ascending order, chats before operators).
const char* const kPrelude[] = {
    "<msgs>"
    "<m tp=\"804\" tm=\"1700000000000\" oid=\"op1\" gid=\"g1\" otp=\"4\" ona=\"A\" em=\"\" ph=\"\" "
    "sta=\"1\" skillID=\"1\" plg=\"\"/>"
    "<m tp=\"804\" tm=\"1700000000000\" oid=\"op2\" gid=\"g1\" otp=\"4\" ona=\"B\" em=\"\" ph=\"\" "
    "sta=\"1\" skillID=\"1|2\" plg=\"\"/>"
    "<m tp=\"804\" tm=\"1700000000000\" oid=\"op3\" gid=\"g1\" otp=\"4\" ona=\"C\" em=\"\" ph=\"\" "
    "sta=\"2\" skillID=\"2\" plg=\"\"/>"
    "<m tp=\"803\" tm=\"1700000000100\" vid=\"v0\" vtp=\"1\" vna=\"a\" etm=\"1700000000000\" "
    "wtm=\"1700000000000\" ip=\"1.2.3.4\" cou=\"\" pvc=\"\" ct=\"\" lan=\"\" ckid=\"\" tms=\"1\"/>"
    "<m tp=\"803\" tm=\"1700000000200\" vid=\"v1\" vtp=\"2\" vna=\"b\" etm=\"1700000000000\" "
    "wtm=\"1700000000000\" ip=\"1.2.3.4\" cou=\"\" pvc=\"\" ct=\"\" lan=\"\" ckid=\"\" tms=\"1\"/>"
    "<m tp=\"803\" tm=\"1700000000300\" vid=\"v2\" vtp=\"1\" vna=\"c\" etm=\"1700000000000\" "
    "wtm=\"1700000000000\" ip=\"1.2.3.4\" cou=\"\" pvc=\"\" ct=\"\" lan=\"\" ckid=\"\" tms=\"1\"/>"
    "<m tp=\"817\" tm=\"1700000000400\" vid=\"v0\" act=\"0\" url=\"http://127.0.0.1:9/\" na=\"p\" "
    "ser=\"\" key=\"\" ref=\"\" cn=\"\"/>"
    "<m tp=\"801\" tm=\"1700000000500\" vid=\"v3\" vtp=\"1\" vna=\"d\" etm=\"1700000000000\" "
    "wtm=\"1700000000000\" ip=\"1.2.3.4\" cou=\"\" pvc=\"\" ct=\"\" lan=\"\" ckid=\"\" tms=\"1\"/>"
    "</msgs>",
    "<msgs>"
    "<m tp=\"802\" tm=\"1700000000600\" vid=\"v1\" vtp=\"2\" vna=\"\" oid=\"me\" "
    "stm=\"1700000000600\" mid=\"R1\" tms=\"1\" poid=\"\"/>"
    "<m tp=\"802\" tm=\"1700000000600\" vid=\"v2\" vtp=\"1\" vna=\"\" oid=\"op1\" "
    "stm=\"1700000000600\" mid=\"R2\" tms=\"1\" poid=\"\"/>"
    "<m tp=\"802\" tm=\"1700000000600\" vid=\"v4\" vtp=\"1\" vna=\"\" oid=\"op2\" "
    "stm=\"1700000000600\" mid=\"R4\" tms=\"1\" poid=\"op2,me\"/>"
    "<m tp=\"813\" tm=\"1700000000700\" fid=\"v1\">hello</m>"
    "</msgs>"};

std::vector<std::string> Batches(const uint8_t* data, size_t size) {
    std::vector<std::string> batches;
    if (size == 0) return batches;
    if (data[0] & 1) {
        std::string current;
        for (size_t i = 1; i < size; ++i) {
            if (data[i] == 0) {
                batches.push_back(std::move(current));
                current.clear();
            } else {
                current += static_cast<char>(data[i]);
            }
        }
        batches.push_back(std::move(current));
        return batches;
    }
    Reader in{data + 1, size - 1};
    int64_t tm = 1700000000000;
    std::string batch = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<msgs>\r\n";
    const std::string start = batch;
    while (!in.Done()) {
        if (in.data[in.at] == 0xFF) {
            ++in.at;
            batches.push_back(batch + "</msgs>");
            batch = start;
            continue;
        }
        batch += Element(in, tm);
    }
    batches.push_back(batch + "</msgs>");
    return batches;
}

// Inputs one session serves before it is replaced.
constexpr int kInputsPerSession = 256;

// The session of the current inputs, with the model of the prelude fed when it was made.
class SessionHolder {
public:
    Kestrum::Replay::ReplaySession& Next() {
        if (!session_ || fresh_ || ++served_ >= kInputsPerSession || !session_->Agent().Active) {
            session_.reset();
            Kestrum::Replay::ReplaySession::Options options;
            options.ownOperatorId = "me";
            options.otherServers = {"http://other.example/velquin"};
            session_ = std::make_unique<Kestrum::Replay::ReplaySession>(options);
            for (const char* batch : kPrelude) session_->Feed(batch);
            served_ = 0;
        }
        return *session_;
    }

private:
    const bool fresh_ = std::getenv("VELQUIN_FUZZ_FRESH_SESSION") != nullptr;
    std::unique_ptr<Kestrum::Replay::ReplaySession> session_;
    int served_ = 0;
};

// Never destroyed: the process-wide services a session uses (the record manager and the
// like) are torn down at exit, and a session must not outlive them.
SessionHolder& Sessions() {
    static auto* holder = new SessionHolder;
    return *holder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Settings, caches and the log live in a folder of this run, removed at exit (the log
    // starts anew at its size limit, so a long run does not fill the disk).
    static Kestrum::Fuzz::FuzzFolder folder;
    if (folder.path.empty()) std::abort();
    Kestrum::Platform::SecretStore::Set(std::make_unique<Kestrum::Platform::SecretStoreMemory>());
    // Loaded once for the run: a session that finds them loaded leaves them to the caller.
    Kestrum::Velquin::AppConfig::ConfigModule::Load();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> batches = Batches(data, size);
    Kestrum::Replay::ReplaySession& session = Sessions().Next();
    Kestrum::Velquin::BusinessAgent& agent = session.Agent();
    if (size > 0 && (data[0] & 0x02)) {
        if (Kestrum::Velquin::Visitor* chatting = agent.FindVisitor("v1"))
            agent.SetCurVisitor(chatting);
    }
    for (const std::string& batch : batches) {
        session.Feed(batch);
        const auto faults = Kestrum::Replay::CheckModel(agent);
        if (faults.empty()) continue;
        std::fprintf(stderr, "the model broke its rules after the batch:\n%s\n", batch.c_str());
        for (const std::string& fault : faults) std::fprintf(stderr, "  %s\n", fault.c_str());
        __builtin_trap();
    }
    return 0;
}
