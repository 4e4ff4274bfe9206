#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "crm/LMUpMessage2.h"

namespace Kestrum::Velquin {

// What one transform may spend. A transform that reaches a limit is stopped and fails, so a
// hostile or broken stylesheet costs at most this much before the plain transcript shows.
struct TranscriptLimits {
    // Time from the start of the transform.
    std::chrono::milliseconds time{3000};
    // Memory the transform takes from libxml2 (its result tree and texts, the node sets of
    // its expressions), counted as allocated, not as held.
    size_t workBytes = size_t{64} << 20;
    // The serialised output.
    size_t outputBytes = size_t{8} << 20;
    // Steps of its XPath expressions.
    unsigned long xpathSteps = 20'000'000;
};

// The server's stylesheet for stored chats, compiled once. It runs with every file,
// directory and network access forbidden: no document() of another file or host, no
// xsl:import or xsl:include, no written output file. The stylesheet itself may come from
// anywhere; what it can reach is nothing but the chat it is given.
class TranscriptStylesheet {
public:
    // The stylesheet's address below a chat server's base URL.
    static constexpr std::string_view kPath = "/chatHtmlFiles/chatContentDetailForOperator.xsl";
    // A stylesheet text larger than this is refused.
    static constexpr size_t kMaxBytes = size_t{1} << 20;
    // A chat larger than this (its XML) is shown plain, without the stylesheet: the time a
    // stylesheet can spend grows with the chat, beyond what a limit can always stop.
    static constexpr size_t kMaxChatBytes = size_t{1} << 20;

    ~TranscriptStylesheet();
    TranscriptStylesheet(const TranscriptStylesheet&) = delete;
    TranscriptStylesheet& operator=(const TranscriptStylesheet&) = delete;

    // Compiles `xsl`; null when it is too large, not XML or not a stylesheet.
    static std::unique_ptr<TranscriptStylesheet> Compile(std::string_view xsl);

    // The stylesheet's output for the chat XML `chatXml` as the stylesheet serialises it,
    // unsanitized; none when the chat is not XML or the transform fails. A transform that
    // reaches one of `limits`, or whose `cancel` becomes true, is stopped; `stoppedBy` then
    // names what stopped it ("time", "memory", "output", "XPath steps", "template depth",
    // "template variables", "cancel").
    std::optional<std::string> Transform(std::string_view chatXml,
                                         const TranscriptLimits& limits = {},
                                         std::string* stoppedBy = nullptr,
                                         const std::atomic<bool>* cancel = nullptr) const;

private:
    explicit TranscriptStylesheet(void* sheet) : sheet_(sheet) {}
    void* sheet_;  // xsltStylesheetPtr
};

// The chat XML of a stored chat as the body of a chat page: shaped by the stylesheet when
// there is one and it applies, then passed through the allow-list sanitizer; otherwise
// (no stylesheet, a chat larger than TranscriptStylesheet::kMaxChatBytes, a chat that is
// not XML, a failed transform) the chat's text, escaped, one line per element of the chat.
// Empty for an empty or blank chat. A transform stopped by a limit falls back the same way
// and leaves a warning in the log naming the limit. Once `cancel` is true the result is
// empty and nothing is logged.
std::string RenderTranscript(const TranscriptStylesheet* stylesheet, std::string_view chatXml,
                             const TranscriptLimits& limits = {},
                             const std::atomic<bool>* cancel = nullptr);

// Lets one stylesheet transform run at a time among the renderers that share it (the
// process's gate, unless a renderer is given its own). Some transforms spend minutes inside
// libxml2 without allocating, where no limit and no cancel reach them, and a renderer never
// waits for one: it leaves it to end on its own thread. With one transform at a time, at
// most one such thread is ever left, holding its chat and stylesheet: while it runs, every
// other chat waits the grace for it (long enough for a cancelled transform to end) and is
// then shown plain.
class TranscriptTransformGate {
public:
    static constexpr std::chrono::milliseconds kDefaultGrace{1000};

    explicit TranscriptTransformGate(std::chrono::milliseconds grace = kDefaultGrace)
        : grace_(grace) {}
    TranscriptTransformGate(const TranscriptTransformGate&) = delete;
    TranscriptTransformGate& operator=(const TranscriptTransformGate&) = delete;

    // The gate every renderer of the process uses by default.
    static std::shared_ptr<TranscriptTransformGate> Process();
    // Makes `gate` the process's gate for the renderers made from now on; those made before
    // keep theirs. For tests: a transform one test leaves running does not turn the chats of
    // the next one plain.
    static void ReplaceProcess(std::shared_ptr<TranscriptTransformGate> gate);

    // Waits up to the grace for the running transform to end; true when the caller may now
    // run one, which it ends with Leave. `entered` runs once the gate is taken, before Busy
    // tells so to anyone (it must not use the gate).
    bool Enter(const std::function<void()>& entered = {});
    void Leave();
    // A transform is running.
    bool Busy() const;

private:
    const std::chrono::milliseconds grace_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    bool busy_ = false;
};

// Renders transcripts on threads of its own, one request at a time, so a slow stylesheet
// never holds the caller. A newer request replaces one still waiting; when a transform is
// running, that one is cancelled and left to end on its own thread, and the newer request
// starts on a fresh thread at once. The replaced request's `done` is never called. `done`
// runs on a worker thread with the body RenderTranscript gives.
//
// Some transforms spend minutes inside libxml2 without allocating, where no limit and no
// cancel can reach them, so neither a newer request nor the destructor waits for one: the
// destructor cancels it and leaves its thread, which keeps the chat, the stylesheet and its
// own state alive until it ends and then calls no `done`. The destructor waits only for a
// `done` already being called, so that whatever `done` reaches may go once it returns. A
// request runs the stylesheet only when `gate` lets it (see TranscriptTransformGate); else
// its chat is shown plain.
class TranscriptRenderer {
public:
    using Done = std::function<void(std::string body)>;

    explicit TranscriptRenderer(TranscriptLimits limits = {},
                                std::shared_ptr<TranscriptTransformGate> gate = nullptr);
    ~TranscriptRenderer();
    TranscriptRenderer(const TranscriptRenderer&) = delete;
    TranscriptRenderer& operator=(const TranscriptRenderer&) = delete;

    void Render(std::shared_ptr<const TranscriptStylesheet> stylesheet, std::string chatXml,
                Done done);

private:
    // What the renderer and its threads share; the last of them frees it.
    struct Shared;
    // Starts the thread that takes the next request; the threads before it are left.
    // With the shared mutex held.
    void StartWorker();
    // One worker thread: takes the requests while it is the renderer's current thread
    // (`number`); `cancel` stops its transform.
    static void Run(const std::shared_ptr<Shared>& shared, uint64_t number,
                    const std::shared_ptr<std::atomic<bool>>& cancel);

    std::shared_ptr<Shared> shared_;
};

// The compiled stylesheets of the chat servers, fetched through the record command thread
// (one request per server at a time) and kept for the life of the process. GUI thread.
class TranscriptStylesheets {
public:
    enum class State { Unknown, Fetching, Ready, Failed };

    State StateOf(const std::string& serverUrl) const;
    // The compiled stylesheet of `serverUrl`; null unless Ready. Shared, so a transform on
    // another thread keeps it while the list is cleared.
    std::shared_ptr<const TranscriptStylesheet> Find(const std::string& serverUrl) const;

    // Calls `done` on the GUI thread once the stylesheet of `serverUrl` is ready or has
    // failed: at once when it is ready, else after a fetch (started now unless one is
    // running; a server that failed before is asked again). `post` hands the fetch
    // command to the command thread.
    void Request(const std::string& serverUrl, std::function<void()> done,
                 const std::function<void(std::unique_ptr<LMUpMessage2>)>& post);

    // Stores the answer of a fetch: the stylesheet text, or none when the fetch failed;
    // then runs the waiters of that server.
    void Store(const std::string& serverUrl, const std::optional<std::string>& xsl);
    // Forgets every stylesheet (a new login, tests).
    void Clear();

private:
    struct Entry {
        State state = State::Unknown;
        std::shared_ptr<const TranscriptStylesheet> sheet;
        std::vector<std::function<void()>> waiters;
    };
    std::map<std::string, Entry> entries_;
};

// Fetches a server's transcript stylesheet on the command thread: a GET of the server's
// base URL + TranscriptStylesheet::kPath, http(s) only and at most kMaxBytes; its result
// step stores it in the manager's stylesheets.
class FetchTranscriptStylesheet : public LMUpMessage2 {
public:
    // The command code is that of no server command: it never reaches "/OperatorServer".
    FetchTranscriptStylesheet() : LMUpMessage2(0) {}
    const char* ClassName() const override { return "FetchTranscriptStylesheet"; }
    Transport GetTransport() const override { return Transport::Get; }
    void Send() override;
    void Execute(TCRMManager& manager) override;

    // The stylesheet's full address.
    std::string StylesheetUrl() const;
};

}  // namespace Kestrum::Velquin
