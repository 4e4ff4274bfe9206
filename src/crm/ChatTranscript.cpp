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
// Deeper template recursion ends the transform as a failure.
constexpr int kMaxTemplateDepth = 200;

void Silent(void*, const char*, ...) {}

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
        xmlInitParser();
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

std::optional<std::string> TranscriptStylesheet::Transform(std::string_view chatXml) const {
    xsltSecurityPrefsPtr prefs = Prefs();
    SilenceErrors();
    const DocPtr doc = ParseChat(chatXml);
    if (!doc || !xmlDocGetRootElement(doc.get())) return std::nullopt;
    auto* sheet = static_cast<xsltStylesheetPtr>(sheet_);
    xsltTransformContextPtr ctxt = xsltNewTransformContext(sheet, doc.get());
    if (!ctxt) return std::nullopt;
    xsltSetCtxtSecurityPrefs(prefs, ctxt);
    xsltSetTransformErrorFunc(ctxt, nullptr, Silent);
    ctxt->maxTemplateDepth = kMaxTemplateDepth;
    const DocPtr result(xsltApplyStylesheetUser(sheet, doc.get(), nullptr, nullptr, nullptr, ctxt));
    const bool failed = ctxt->state != XSLT_STATE_OK;
    xsltFreeTransformContext(ctxt);
    if (!result || failed) return std::nullopt;
    xmlChar* out = nullptr;
    int size = 0;
    if (xsltSaveResultToString(&out, &size, result.get(), sheet) != 0) return std::nullopt;
    std::string html = out ? std::string(reinterpret_cast<const char*>(out), size) : std::string();
    xmlFree(out);
    return html;
}

std::string RenderTranscript(const TranscriptStylesheet* stylesheet, std::string_view chatXml) {
    if (!VelquinHelper::IsNotBlank(chatXml)) return {};
    if (stylesheet) {
        if (auto html = stylesheet->Transform(chatXml)) {
            std::string body = SanitizeChatHtml(*html);
            // The serialiser's line breaks around the dropped head and body elements.
            const size_t first = body.find_first_not_of(" \t\r\n");
            if (first == std::string::npos) return {};
            body.erase(body.find_last_not_of(" \t\r\n") + 1);
            body.erase(0, first);
            return body;
        }
        Log().Warn(kTag, "the chat could not be shaped by the server's stylesheet");
    }
    return PlainTranscript(chatXml);
}

TranscriptStylesheets::State TranscriptStylesheets::StateOf(const std::string& serverUrl) const {
    const auto it = entries_.find(serverUrl);
    return it == entries_.end() ? State::Unknown : it->second.state;
}

const TranscriptStylesheet* TranscriptStylesheets::Find(const std::string& serverUrl) const {
    const auto it = entries_.find(serverUrl);
    return it == entries_.end() ? nullptr : it->second.sheet.get();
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
