// Feeds arbitrary bytes to the readers of outside text that no other target reaches: the
// stored-chat transcript (the server's stylesheet compiled and applied to a chat, and the
// plain transcript without one), the visitor's typing preview, the skill text of the
// transfer dialog, the input font style, the remote-help settings, the proxy address
// readers (browser list, proxy variable, port box), and the subject list read back from
// its cache file or an import file. The first byte picks the reader; the rest is its text.
// Besides crashes and sanitizer reports, a few properties abort: a font style written out
// reads back the same, a proxy variable or port box read as usable names a port a
// connection can go to, and a transcript holds no script element.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "config/InputFontStyle.h"
#include "config/LoginInputCheck.h"
#include "config/ProxyConfig.h"
#include "config/RemoteHelpConfig.h"
#include "crm/ChatTranscript.h"
#include "crm/Subject.h"
#include "platform/IniFile.h"
#include "session/TransferTargets.h"
#include "session/TypingPreview.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;
using Kestrum::Fuzz::Fail;

namespace {

bool HasScript(const std::string& html) {
    for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        std::string tag = html.substr(at + 1, 6);
        for (char& c : tag) c = static_cast<char>(c | 0x20);
        if (tag == "script") return true;
    }
    return false;
}

// Limits far below the program's, so that a stylesheet that spends without bound reaches one
// within a short run (and the fallback after a stop is taken) instead of holding the run for
// seconds. The time stays the program's: a stop by the clock would make a run's coverage
// depend on the machine's load.
TranscriptLimits FuzzLimits() {
    TranscriptLimits limits;
    limits.workBytes = size_t{2} << 20;
    limits.outputBytes = size_t{64} << 10;
    limits.xpathSteps = 100'000;
    return limits;
}

// The stylesheet and the chat, split at the first byte 0: both compiled and applied, and
// the chat rendered without a stylesheet too.
void Transcript(std::string_view text) {
    const auto pieces = Fuzz::SplitAt(text, '\0');
    const std::string_view xsl = pieces[0];
    const std::string_view chat = pieces.size() > 1 ? pieces[1] : std::string_view();
    const std::unique_ptr<TranscriptStylesheet> sheet = TranscriptStylesheet::Compile(xsl);
    static const TranscriptLimits limits = FuzzLimits();
    if (sheet) (void)sheet->Transform(chat, limits);
    if (HasScript(RenderTranscript(sheet.get(), chat, limits)))
        Fail("a transcript holds a script element", text);
    if (HasScript(RenderTranscript(nullptr, chat)))
        Fail("a plain transcript holds a script element", text);
}

void TypingPreview(std::string_view text) {
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size())) return;
    (void)TypingPreviewText(doc.document_element());
    for (pugi::xml_node node = doc.document_element().first_child(); node;
         node = node.next_sibling())
        (void)TypingPreviewText(node);
}

void FontStyle(std::string_view text) {
    const std::optional<AppConfig::InputFontStyle> style = AppConfig::ParseFontStyle(text);
    if (!style) return;
    const std::string written = AppConfig::FormatFontStyle(*style);
    const std::optional<AppConfig::InputFontStyle> again = AppConfig::ParseFontStyle(written);
    if (!again || AppConfig::FormatFontStyle(*again) != written)
        Fail("a font style written out does not read back", text);
}

void RemoteHelp(const std::string& folder, std::string_view text) {
    const std::string path = folder + "Config.ini";
    Fuzz::WriteFile(path, text);
    const auto config = AppConfig::RemoteHelpConfig::Read(Platform::IniFile(path));
    if (config.tokenSalt.empty()) Fail("the token salt is blank", text);
}

void Proxy(std::string_view text) {
    using AppConfig::ProxyConfig;
    for (const char* protocol : {"http", "https"})
        (void)ProxyConfig::ParseProxyServer(text, protocol);
    if (const auto url = ProxyConfig::ParseProxyUrl(text)) {
        if (url->host.empty() || url->port < 1 || url->port > 65535)
            Fail("a proxy variable read as an address no connection can go to", text);
    }
    if (const auto port = AppConfig::ParseProxyPort(text, true)) {
        if (*port < 1 || *port > 65535) Fail("a usable port outside 1 to 65535", text);
    }
    (void)AppConfig::ParseProxyPort(text, false);
}

// The subject list as the cache file or an import file holds it.
void SubjectFile(const std::string& folder, std::string_view text) {
    const std::string path = folder + "subject.xml";
    Fuzz::WriteFile(path, text);
    try {
        Subject subject;
        subject.RestoreFromFile(path);
        (void)subject.Titles();
        (void)subject.GetXml();
    } catch (const std::exception&) {
        // A broken file is refused by its readers with this error.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fuzz::FuzzFolder folder;
    if (size == 0 || folder.path.empty()) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 7) {
        case 0:
            Transcript(text);
            break;
        case 1:
            TypingPreview(text);
            break;
        case 2:
            (void)SplitTransferGroups(text);
            break;
        case 3:
            FontStyle(text);
            break;
        case 4:
            RemoteHelp(folder.path, text);
            break;
        case 5:
            Proxy(text);
            break;
        default:
            SubjectFile(folder.path, text);
            break;
    }
    return 0;
}
