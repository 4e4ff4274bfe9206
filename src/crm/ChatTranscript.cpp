#include "crm/ChatTranscript.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "crm/TCRMManager.h"
#include "net/CurlHttpRequest.h"
#include "util/HtmlSafe.h"
#include "util/Loger.h"
#include "util/UrlPolicy.h"
#include "util/VelquinHelper.h"

namespace Kestrum::Velquin {
namespace {

constexpr const char* kTag = "ChatTranscript";
// The chat document gets the one entity the server's chats use; nothing else is declared
// and no outside definition is read.
constexpr std::string_view kChatPrologue = "<!DOCTYPE chat [<!ENTITY nbsp \"&#160;\">]>";
constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOWARNING | XML_PARSE_NOERROR | XML_PARSE_NOCDATA;
// Deeper template recursion, or more variables alive at once, ends the transform as a
// failure.
constexpr int kMaxTemplateDepth = 200;
constexpr int kMaxTemplateVars = 5000;

// The spending of the transform running on this thread. libxml2 allocates through the
// functions below; each allocation is charged here, and the transform is stopped (its state
// set to stopped, which the engine reads between instructions) once it has taken too much
// memory, run too long or been cancelled. The check runs on the transform's own thread, so
// the stop needs no second thread and races with nothing.
struct Spending {
    xsltTransformContextPtr ctxt = nullptr;
    size_t bytesLeft = 0;
    std::chrono::steady_clock::time_point deadline;
    const std::atomic<bool>* cancel = nullptr;
    unsigned allocations = 0;
    const char* stoppedBy = nullptr;
};
thread_local Spending* t_spending = nullptr;

void Charge(size_t bytes) {
    Spending* s = t_spending;
    if (s == nullptr || s->stoppedBy != nullptr) return;
    if (bytes > s->bytesLeft) {
        s->stoppedBy = "memory";
    } else {
        s->bytesLeft -= bytes;
        // The clock and the flag are read every 64th allocation: a transform that does
        // anything allocates all the time.
        if ((++s->allocations & 63u) != 0) return;
        if (s->cancel && s->cancel->load(std::memory_order_relaxed))
            s->stoppedBy = "cancel";
        else if (std::chrono::steady_clock::now() > s->deadline)
            s->stoppedBy = "time";
        else
            return;
    }
    // What a stop of the engine does: the engine reads the state between instructions
    // and unwinds.
    s->ctxt->state = XSLT_STATE_STOPPED;
}

void* ChargedMalloc(size_t bytes) {
    Charge(bytes);
    return std::malloc(bytes);
}

void* ChargedRealloc(void* block, size_t bytes) {
    Charge(bytes);
    return std::realloc(block, bytes);
}

char* ChargedStrdup(const char* text) {
    const size_t bytes = std::strlen(text) + 1;
    Charge(bytes);
    auto* copy = static_cast<char*>(std::malloc(bytes));
    if (copy) std::memcpy(copy, text, bytes);
    return copy;
}

void PlainFree(void* block) {
    std::free(block);
}

void Silent(void*, const char*, ...) {}

// The start of the error messages of the transform on this thread: the engine names its
// own limits (template recursion, variables, XPath operations) only there, in the message
// after the one that says where it stood.
thread_local std::string t_errors;

void KeepErrors(void*, const char* format, ...) {
    constexpr size_t kKept = 1024;
    if (t_errors.size() >= kKept) return;
    char text[kKept];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    t_errors += text;
}

// The engine's own limit named in its error message, or null.
const char* EngineLimit(const std::string& error) {
    if (error.find("--maxvars") != std::string::npos) return "template variables";
    if (error.find("recursion") != std::string::npos) return "template depth";
    if (error.find("Operation limit") != std::string::npos) return "XPath steps";
    return nullptr;
}

// Every document the stylesheet would load (document(), xsl:import, xsl:include) is
// refused, whatever its address.
xmlDocPtr RefuseLoad(const xmlChar*, xmlDictPtr, int, void*, xsltLoadType) {
    return nullptr;
}

xsltSecurityPrefsPtr ForbidAll() {
    xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
    for (xsltSecurityOption option :
         {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
          XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
        xsltSetSecurityPrefs(prefs, option, xsltSecurityForbid);
    return prefs;
}

// The process-wide set-up of libxml2 and libxslt for transcripts (once): no loading of
// other documents, file and network access forbidden by default, no error output.
xsltSecurityPrefsPtr Prefs() {
    static xsltSecurityPrefsPtr prefs = [] {
        // The charged functions allocate with malloc like libxml2's own, so blocks taken
        // before this point are freed correctly after it. Outside a transform they charge
        // nothing. With a free function other than the C library's, libxml2 also skips its
        // global clean-up when the process ends, which a transform that a renderer left
        // running (see TranscriptRenderer) would otherwise find freed under it.
        xmlGcMemSetup(PlainFree, ChargedMalloc, ChargedMalloc, ChargedRealloc, ChargedStrdup);
        xmlInitParser();
        xsltMaxDepth = kMaxTemplateDepth;
        xsltMaxVars = kMaxTemplateVars;
        xsltInit();
        xsltSetLoaderFunc(RefuseLoad);
        xsltSecurityPrefsPtr p = ForbidAll();
        xsltSetDefaultSecurityPrefs(p);
        return p;
    }();
    return prefs;
}

// Error output is per thread in libxml2; every thread that transforms silences its own.
void SilenceErrors() {
    thread_local bool done = [] {
        xmlSetGenericErrorFunc(nullptr, Silent);
        xsltSetGenericErrorFunc(nullptr, Silent);
        return true;
    }();
    (void)done;
}

struct DocFree {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

DocPtr ParseChat(std::string_view chatXml) {
    std::string text(kChatPrologue);
    text.append(chatXml);
    return DocPtr(xmlReadMemory(text.data(), static_cast<int>(text.size()), "chat.xml", "UTF-8",
                                kParseOptions));
}

std::string NodeText(xmlNodePtr node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// The chat's text without a stylesheet: each element of the chat on a line of its own.
std::string PlainTranscript(std::string_view chatXml) {
    const DocPtr doc = ParseChat(chatXml);
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root) return HtmlEscape(chatXml);
    std::string body;
    bool anyElement = false;
    for (xmlNodePtr child = root->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        anyElement = true;
        body += HtmlEscape(NodeText(child));
        body += "<br>";
    }
    if (!anyElement) body = HtmlEscape(NodeText(root));
    return body;
}

}  // namespace

TranscriptStylesheet::~TranscriptStylesheet() {
    xsltFreeStylesheet(static_cast<xsltStylesheetPtr>(sheet_));
}

std::unique_ptr<TranscriptStylesheet> TranscriptStylesheet::Compile(std::string_view xsl) {
    if (xsl.empty() || xsl.size() > kMaxBytes) return nullptr;
    Prefs();
    SilenceErrors();
    xmlDocPtr doc =
        xmlReadMemory(xsl.data(), static_cast<int>(xsl.size()), "chatContentDetailForOperator.xsl",
                      nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
    if (!doc) return nullptr;
    xsltStylesheetPtr sheet = xsltParseStylesheetDoc(doc);
    if (!sheet) {
        // A document that is not a stylesheet stays the caller's.
        xmlFreeDoc(doc);
        return nullptr;
    }
    return std::unique_ptr<TranscriptStylesheet>(new TranscriptStylesheet(sheet));
}

std::optional<std::string> TranscriptStylesheet::Transform(std::string_view chatXml,
                                                           const TranscriptLimits& limits,
                                                           std::string* stoppedBy,
                                                           const std::atomic<bool>* cancel) const {
    xsltSecurityPrefsPtr prefs = Prefs();
    SilenceErrors();
    const DocPtr doc = ParseChat(chatXml);
    if (!doc || !xmlDocGetRootElement(doc.get())) return std::nullopt;
    auto* sheet = static_cast<xsltStylesheetPtr>(sheet_);
    xsltTransformContextPtr ctxt = xsltNewTransformContext(sheet, doc.get());
    if (!ctxt) return std::nullopt;
    xsltSetCtxtSecurityPrefs(prefs, ctxt);
    xsltSetTransformErrorFunc(ctxt, nullptr, KeepErrors);
    t_errors.clear();
    ctxt->maxTemplateDepth = kMaxTemplateDepth;
    ctxt->maxTemplateVars = kMaxTemplateVars;
    ctxt->opLimit = limits.xpathSteps;

    Spending spending;
    spending.ctxt = ctxt;
    spending.bytesLeft = limits.workBytes;
    spending.deadline = std::chrono::steady_clock::now() + limits.time;
    spending.cancel = cancel;
    t_spending = &spending;
    DocPtr result(xsltApplyStylesheetUser(sheet, doc.get(), nullptr, nullptr, nullptr, ctxt));
    t_spending = nullptr;

    const char* limit = spending.stoppedBy ? spending.stoppedBy : EngineLimit(t_errors);
    const bool failed = ctxt->state != XSLT_STATE_OK;
    xsltFreeTransformContext(ctxt);
    if (!result || failed) {
        if (limit && stoppedBy) *stoppedBy = limit;
        return std::nullopt;
    }
    xmlChar* out = nullptr;
    int size = 0;
    if (xsltSaveResultToString(&out, &size, result.get(), sheet) != 0) return std::nullopt;
    std::string html;
    if (out && static_cast<size_t>(size) <= limits.outputBytes)
        html.assign(reinterpret_cast<const char*>(out), static_cast<size_t>(size));
    xmlFree(out);
    if (static_cast<size_t>(size) > limits.outputBytes) {
        if (stoppedBy) *stoppedBy = "output";
        return std::nullopt;
    }
    return html;
}

std::string RenderTranscript(const TranscriptStylesheet* stylesheet, std::string_view chatXml,
                             const TranscriptLimits& limits, const std::atomic<bool>* cancel) {
    if (!VelquinHelper::IsNotBlank(chatXml)) return {};
    // A cancelled request may run on a thread its renderer has left, up to the end of the
    // process: from here on it touches nothing but its own data (no log, no sanitizer).
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    if (stylesheet && chatXml.size() > TranscriptStylesheet::kMaxChatBytes) {
        if (cancelled()) return {};
        Log().Warn(kTag, "a chat of " + std::to_string(chatXml.size()) +
                             " bytes is too large for the server's stylesheet; it is shown as "
                             "plain text");
        stylesheet = nullptr;
    }
    if (stylesheet) {
        std::string stoppedBy;
        const auto html = stylesheet->Transform(chatXml, limits, &stoppedBy, cancel);
        if (cancelled()) return {};
        if (html) {
            std::string body = SanitizeChatHtml(*html);
            // The serialiser's line breaks around the dropped head and body elements.
            const size_t first = body.find_first_not_of(" \t\r\n");
            if (first == std::string::npos) return {};
            body.erase(body.find_last_not_of(" \t\r\n") + 1);
            body.erase(0, first);
            return body;
        }
        if (!stoppedBy.empty())
            Log().Warn(kTag, "the server's stylesheet was stopped by its limit of " + stoppedBy +
                                 "; the chat is shown as plain text");
        else
            Log().Warn(kTag, "the chat could not be shaped by the server's stylesheet");
    }
    return PlainTranscript(chatXml);
}

namespace {
std::mutex g_processGateMutex;
std::shared_ptr<TranscriptTransformGate>& ProcessGate() {
    static auto gate = std::make_shared<TranscriptTransformGate>();
    return gate;
}
}  // namespace

std::shared_ptr<TranscriptTransformGate> TranscriptTransformGate::Process() {
    std::lock_guard<std::mutex> lock(g_processGateMutex);
    return ProcessGate();
}

void TranscriptTransformGate::ReplaceProcess(std::shared_ptr<TranscriptTransformGate> gate) {
    std::lock_guard<std::mutex> lock(g_processGateMutex);
    ProcessGate() = std::move(gate);
}

bool TranscriptTransformGate::Enter(const std::function<void()>& entered) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!freed_.wait_for(lock, grace_, [this] { return !busy_; })) return false;
    busy_ = true;
    if (entered) entered();
    return true;
}

void TranscriptTransformGate::Leave() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        busy_ = false;
    }
    freed_.notify_all();
}

bool TranscriptTransformGate::Busy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return busy_;
}

struct TranscriptRenderer::Shared {
    struct Job {
        std::shared_ptr<const TranscriptStylesheet> stylesheet;
        std::string chatXml;
        Done done;
    };
    Shared(const TranscriptLimits& l, std::shared_ptr<TranscriptTransformGate> g)
        : limits(l), gate(std::move(g)) {}

    const TranscriptLimits limits;
    const std::shared_ptr<TranscriptTransformGate> gate;
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<Job> next;
    // The number of the thread that takes requests; a thread with another number has been
    // left and ends after its transform.
    uint64_t worker = 0;
    // That thread is rendering a request ...
    bool busy = false;
    // ... and runs the stylesheet for it (holding the gate).
    bool transforming = false;
    // Raised to stop that thread's transform: the thread is left, or the renderer goes.
    std::shared_ptr<std::atomic<bool>> cancel;
    bool quit = false;
    // Held while a body is handed to its `done`. Taken before `mutex`, never after it.
    std::mutex delivering;
};

TranscriptRenderer::TranscriptRenderer(TranscriptLimits limits,
                                       std::shared_ptr<TranscriptTransformGate> gate)
    : shared_(std::make_shared<Shared>(
          limits, gate ? std::move(gate) : TranscriptTransformGate::Process())) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    StartWorker();
}

TranscriptRenderer::~TranscriptRenderer() {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->quit = true;
        shared_->next.reset();
        shared_->cancel->store(true);
    }
    shared_->wake.notify_all();
    // A body being handed over now is delivered before the renderer is gone; after this no
    // `done` of this renderer runs. A running transform is not waited for.
    std::lock_guard<std::mutex> wait(shared_->delivering);
}

void TranscriptRenderer::StartWorker() {
    const uint64_t number = shared_->worker + 1;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    // Started before anything changes, so a thread that cannot start leaves the renderer as
    // it was. The thread waits for the mutex held here.
    std::thread thread(Run, shared_, number, cancel);
    if (shared_->cancel) shared_->cancel->store(true);
    shared_->worker = number;
    shared_->busy = false;
    shared_->transforming = false;
    shared_->cancel = std::move(cancel);
    // Nothing joins it: it holds what it uses and ends by itself.
    thread.detach();
}

void TranscriptRenderer::Render(std::shared_ptr<const TranscriptStylesheet> stylesheet,
                                std::string chatXml, Done done) {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        // A transform may run for minutes beyond the reach of the cancel: its thread is left
        // to it and a fresh one takes this request. A thread that renders plain, or waits
        // to run the stylesheet, is not long about it and takes this request next.
        if (shared_->transforming) StartWorker();
        shared_->next = Shared::Job{std::move(stylesheet), std::move(chatXml), std::move(done)};
    }
    shared_->wake.notify_all();
}

void TranscriptRenderer::Run(const std::shared_ptr<Shared>& shared, uint64_t number,
                             const std::shared_ptr<std::atomic<bool>>& cancel) {
    const auto left = [&] { return shared->quit || shared->worker != number; };
    for (;;) {
        Shared::Job job;
        {
            std::unique_lock<std::mutex> lock(shared->mutex);
            shared->wake.wait(lock, [&] { return left() || shared->next.has_value(); });
            if (left()) return;
            job = std::move(*shared->next);
            shared->next.reset();
            shared->busy = true;
        }
        // The stylesheet runs only while no other transform does (one left running by this
        // or another renderer, most likely); else the chat is shown plain. Left as soon as
        // the transform ends, on whatever way this thread goes on.
        struct GatePass {
            TranscriptTransformGate* gate = nullptr;
            ~GatePass() {
                if (gate) gate->Leave();
            }
        } pass;
        const TranscriptStylesheet* stylesheet = job.stylesheet.get();
        if (stylesheet && VelquinHelper::IsNotBlank(job.chatXml)) {
            // Marked transforming as it enters the gate, so that a newer request leaves this
            // thread from the moment the gate is taken.
            bool gone = false;
            bool replaced = false;
            const bool entered = shared->gate->Enter([&] {
                std::lock_guard<std::mutex> lock(shared->mutex);
                gone = left();
                replaced = shared->next.has_value();
                if (!gone && !replaced) shared->transforming = true;
            });
            if (entered) {
                pass.gate = shared->gate.get();
                if (gone) return;
                if (replaced) {
                    // Replaced while it waited: the newer request is taken instead.
                    std::lock_guard<std::mutex> lock(shared->mutex);
                    if (left()) return;
                    shared->busy = false;
                    continue;
                }
            } else {
                {
                    std::lock_guard<std::mutex> lock(shared->mutex);
                    if (left()) return;
                }
                stylesheet = nullptr;
                Log().Warn(kTag,
                           "another transform is still running; the chat is shown as "
                           "plain text");
            }
        }
        std::string body;
        bool rendered = true;
        try {
            body = RenderTranscript(stylesheet, job.chatXml, shared->limits, cancel.get());
        } catch (const std::exception& e) {
            rendered = false;
            if (!cancel->load()) Log().Error("TranscriptRenderer::Run", e.what());
        }
        if (pass.gate) {
            pass.gate->Leave();
            pass.gate = nullptr;
        }
        std::lock_guard<std::mutex> delivering(shared->delivering);
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (left()) return;
            shared->busy = false;
            shared->transforming = false;
            // A request that came meanwhile replaces this one: its result is not delivered.
            if (!rendered || shared->next.has_value()) continue;
        }
        if (job.done) job.done(std::move(body));
    }
}

TranscriptStylesheets::State TranscriptStylesheets::StateOf(const std::string& serverUrl) const {
    const auto it = entries_.find(serverUrl);
    return it == entries_.end() ? State::Unknown : it->second.state;
}

std::shared_ptr<const TranscriptStylesheet> TranscriptStylesheets::Find(
    const std::string& serverUrl) const {
    const auto it = entries_.find(serverUrl);
    return it == entries_.end() ? nullptr : it->second.sheet;
}

void TranscriptStylesheets::Request(
    const std::string& serverUrl, std::function<void()> done,
    const std::function<void(std::unique_ptr<LMUpMessage2>)>& post) {
    Entry& entry = entries_[serverUrl];
    if (entry.state == State::Ready) {
        if (done) done();
        return;
    }
    if (done) entry.waiters.push_back(std::move(done));
    if (entry.state == State::Fetching) return;
    entry.state = State::Fetching;
    auto command = std::make_unique<FetchTranscriptStylesheet>();
    command->SetServer(serverUrl, command->SessionId());
    post(std::move(command));
}

void TranscriptStylesheets::Store(const std::string& serverUrl,
                                  const std::optional<std::string>& xsl) {
    Entry& entry = entries_[serverUrl];
    entry.sheet = xsl ? TranscriptStylesheet::Compile(*xsl) : nullptr;
    entry.state = entry.sheet ? State::Ready : State::Failed;
    if (!entry.sheet) Log().Warn(kTag, "no usable stylesheet from " + serverUrl);
    auto waiters = std::move(entry.waiters);
    entry.waiters.clear();
    for (auto& waiter : waiters) waiter();
}

void TranscriptStylesheets::Clear() {
    entries_.clear();
}

std::string FetchTranscriptStylesheet::StylesheetUrl() const {
    return BaseUrl() + std::string(TranscriptStylesheet::kPath);
}

void FetchTranscriptStylesheet::Send() {
    const std::string url = StylesheetUrl();
    std::string reply;
    if (Util::IsWebAddress(url)) {
        if (auto* curl = dynamic_cast<Net::CurlHttpRequest*>(&Request()))
            curl->SetMaxBodyBytes(TranscriptStylesheet::kMaxBytes);
        // A file of the server's, fetched by the record commands' client: no command.
        Request().SetChannelClient(false);
        Request().SetSessionId(SessionId());
        if (!Request().Get(url, reply) || reply.size() > TranscriptStylesheet::kMaxBytes)
            reply.clear();
    }
    Log().Debug(std::string(ClassName()) + ".Send",
                " bytes=" + std::to_string(reply.size()) + " " + url);
    SetReply(std::move(reply));
}

void FetchTranscriptStylesheet::Execute(TCRMManager& manager) {
    manager.Stylesheets.Store(BaseUrl(),
                              Reply().empty() ? std::nullopt : std::optional<std::string>(Reply()));
}

}  // namespace Kestrum::Velquin
