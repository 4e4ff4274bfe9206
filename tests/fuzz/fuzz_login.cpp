// Arbitrary login receipts through the login runner: each request of a login chain is
// answered with the next receipt of the input (none left: the request fails), so the
// runner's handling of the receipt's `server` value is reached: an accepted server, a
// redirect, a "|" list whose entries log in again, addresses it must refuse, and chains
// that hit the depth and step limits. Every login must report exactly once, and a
// server the result accepts must be one the chain may follow.
//
// The first input byte chooses the form of the rest:
//   odd   the receipts themselves, separated by NUL bytes;
//   even  records, each made into one receipt: the result code (low 2 bits) and the
//         person type and status (next bits), then the `server` value up to a 0xFE byte.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "config/ConfigModule.h"
#include "config/ServerConfig.h"
#include "net/LoginDoneEventArgs.h"
#include "net/Loginer.h"
#include "platform/SecretStore.h"
#include "platform/SecretStoreMemory.h"
#include "util/TextEscape.h"
#include "util/UrlPolicy.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;

namespace {

constexpr const char* kServer = "http://127.0.0.1:9";

std::deque<std::string> Receipts(const uint8_t* data, size_t size) {
    std::deque<std::string> receipts;
    if (size == 0) return receipts;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        for (std::string_view piece : Fuzz::SplitAt(rest, '\0')) receipts.emplace_back(piece);
        return receipts;
    }
    size_t at = 0;
    while (at < rest.size()) {
        const auto code = static_cast<uint8_t>(rest[at++]);
        const size_t end = std::min(rest.find('\xFE', at), rest.size());
        const std::string server(rest.substr(at, end - at));
        at = end + 1;
        receipts.push_back(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><m tp=\"808\" tm=\"1\" rtp=\"" +
            std::to_string(code & 3) + "\" ptp=\"" + std::to_string((code >> 2) & 7) + "\" sta=\"" +
            std::to_string((code >> 5) & 7) +
            "\" old=\"0\" impt=\"\" rm=\"\" oid=\"op1\" server=\"" + XmlAttrEscape(server) +
            "\" plg=\"\">text</m></r>");
    }
    return receipts;
}

struct Outcome {
    std::mutex mutex;
    std::condition_variable cv;
    int reports = 0;
    std::unique_ptr<LoginDoneEventArgs> result;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static Fuzz::FuzzFolder folder;
    if (folder.path.empty()) __builtin_trap();
    Platform::SecretStore::Set(std::make_unique<Platform::SecretStoreMemory>());
    AppConfig::ConfigModule::Load();
    AppConfig::ServerConfig::Instance().SetCurrentUrl(kServer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto receipts = std::make_shared<std::deque<std::string>>(Receipts(data, size));
    Outcome outcome;
    {
        Loginer loginer;
        loginer.SetRequestFactory([receipts]() -> std::unique_ptr<Net::HttpRequest> {
            return std::make_unique<Fuzz::ScriptedRequest>(std::move(*receipts));
        });
        loginer.SetOnLoginDone([&outcome](Loginer*, std::unique_ptr<LoginDoneEventArgs> result) {
            std::lock_guard lock(outcome.mutex);
            ++outcome.reports;
            outcome.result = std::move(result);
            outcome.cv.notify_all();
        });
        Loginer::Arguments args;
        args.companyId = "c1";
        args.operatorId = "op1";
        args.password = "pw";
        args.status = "1";
        loginer.Login(args);
        std::unique_lock lock(outcome.mutex);
        if (!outcome.cv.wait_for(lock, std::chrono::seconds(20),
                                 [&] { return outcome.reports > 0; })) {
            std::fprintf(stderr, "the login never reported\n");
            __builtin_trap();
        }
    }  // the Loginer waits for its runner here
    if (outcome.reports != 1) {
        std::fprintf(stderr, "the login reported %d times\n", outcome.reports);
        __builtin_trap();
    }
    for (const auto& change : outcome.result->changes) {
        const bool accepted = change.kind == LoginDoneEventArgs::Change::Kind::ServerAccepted ||
                              change.kind == LoginDoneEventArgs::Change::Kind::ListServerAccepted;
        if (accepted && !Util::IsWebAddress(change.text)) {
            std::fprintf(stderr, "a login accepted the server [%s]\n", change.text.c_str());
            __builtin_trap();
        }
    }
    return 0;
}
