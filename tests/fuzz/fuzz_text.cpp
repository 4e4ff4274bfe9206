// Feeds arbitrary bytes to the readers of plain outside text: the server's numeric answers
// and the last time stamp of a reply that does not parse, reply bytes widened and GBK
// decoded, HTTP header lines (status line, Set-Cookie, Proxy-Authenticate), the update
// control file, the "velquin:" login link, the domain tools' output, the column layout,
// sound line and sort list of the settings, entity decoding, the chat HTML helpers and the
// operator-chat texts. The first byte picks the reader; the rest is its text. Besides
// crashes and sanitizer reports, a few properties abort: a taken session ID holds only
// the characters a session ID may hold, a numeric answer reads back as written, and a
// column layout written out reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "config/TextList.h"
#include "net/ChannelEnvironment.h"
#include "net/ChannelState.h"
#include "net/CurlHttpRequest.h"
#include "net/HttpText.h"
#include "net/MainWindowLink.h"
#include "net/ReceivingLiveMessageAgent.h"
#include "net/UpdateCheck.h"
#include "notices/NoticeDispatcher.h"
#include "platform/Gbk.h"
#include "session/OperatorChatText.h"
#include "session/VisitorFilter.h"
#include "session/VisitorLayout.h"
#include "ui/login/DomainJoin.h"
#include "ui/login/WebLoginArgument.h"
#include "util/Edition.h"
#include "util/Entities.h"
#include "util/HtmlHelpers.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;
using Kestrum::Fuzz::Fail;

namespace {

void NumericAnswer(std::string_view text) {
    int64_t value = 0;
    if (!Net::ParseNumericAnswer(text, value)) return;
    (void)Net::Low32(value);
    int64_t again = 0;
    if (!Net::ParseNumericAnswer(std::to_string(value), again) || again != value)
        Fail("a numeric answer does not read back", text);
}

void LastTimeStamp(std::string_view text) {
    static auto env = [] {
        auto e = std::make_shared<ChannelEnvironment>();
        e->mainWindow = std::make_shared<MainWindowLink>();
        return e;
    }();
    static ReceivingLiveMessageAgent agent(std::make_shared<ChannelState>(), env);
    agent.SetLastMsgTime(1);
    const bool found = agent.RecoverLastMsgTime(std::string(text));
    if (!found && agent.GetLastMsgTime() != 1)
        Fail("no time stamp found, yet the one the console had was replaced", text);
    if (agent.GetLastMsgTime() < 1) Fail("the time stamp went back", text);
}

void Encodings(std::string_view text) {
    (void)Net::WidenReply(text);
    (void)Platform::GbkToUtf8(text);
    const std::string guessed = Platform::ToUtf8Guess(text);
    if (!Platform::IsValidUtf8(guessed)) Fail("a guessed text is not UTF-8", text);
    (void)Platform::Utf8ToGbk(guessed);
    size_t total = 0;
    for (std::string_view c : Platform::Utf8Characters(text)) total += c.size();
    if (total != text.size()) Fail("the characters do not cover the text", text);
}

void HeaderLines(std::string_view text) {
    static Net::CurlHttpRequest request;
    request.SetSessionId("");
    Net::CurlHttpRequest::HeaderState state;
    for (std::string_view line : Fuzz::SplitAt(text, '\n')) {
        if (!request.ReadHeaderLine(std::string(line) + "\n", state)) break;
    }
    std::string offers;
    for (const auto& o : state.proxyOffers) offers.append(o).append(" ");
    (void)Net::CurlHttpRequest::ChooseProxyAuth(offers);
    for (char c : request.GetSessionId()) {
        const bool allowed =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!allowed) Fail("a session ID with an odd character was taken", text);
    }
}

void UpdateControlFile(std::string_view text) {
    if (const auto file = UpdateCheck::ParseControlFile(text)) {
        (void)UpdateCheck::PromptFor(file->newVersionType);
        if (const auto version = UpdateCheck::ParseVersion(file->version))
            (void)UpdateCheck::CompareVersions(*version, {6, 6, 0, 0});
    }
    (void)UpdateCheck::IsVersionTypeMessage(text);
    (void)UpdateCheck::PromptFor(text);
}

void LoginLink(std::string_view text) {
    (void)WebLoginArgument::IsProtocolUrl(text);
    (void)WebLoginArgument::Masked(text);
    for (int edition : {0, Edition::kDravesh, Edition::kLumbrex})
        (void)WebLoginArgument::Read(text, edition);
}

void DomainTools(std::string_view text) {
    const auto pieces = Fuzz::SplitAt(text, '\0');
    const std::string realm = DomainJoin::ConfiguredRealm(pieces[0]);
    const std::optional<std::string> conf =
        pieces.size() > 1 ? std::optional<std::string>(pieces[1]) : std::nullopt;
    (void)DomainJoin::DefaultRealm(conf.value_or(std::string(text)));
    (void)DomainJoin::StripDomain(pieces.back(), realm);
    (void)DomainJoin::Decide(std::string(pieces[0]), conf, std::string(pieces.back()));
}

void Settings(std::string_view text) {
    const ColumnLayout layout = ParseColumnLayout(text);
    const std::string written = FormatColumnLayout(layout);
    if (ParseColumnLayout(written) != layout) Fail("a column layout does not read back", text);

    std::string sound;
    (void)NoticeDispatcher::ParseAudioLine(std::string(text), sound);

    // The sort list as the settings keep it: one title per line.
    const std::vector<std::string> names = AppConfig::SplitLines(text);
    (void)MultiSortKeys(names, true);
    (void)MultiSortKeys(names, false);
}

void EntitiesAndHtml(std::string_view text) {
    (void)Entities::unescape(text);
    (void)Entities::GetInstance().GetCode(text);
    FontAttributes font;
    font.name = std::string(text.substr(0, 16));
    font.bold = !text.empty() && (text[0] & 1);
    (void)TextToHtml(text, font, true);
    (void)TextToHtml(text, std::nullopt, false);
    (void)HtmlToText(text);
    (void)ParseHtml(text);
}

void OperatorChat(std::string_view text) {
    const auto pieces = Fuzz::SplitAt(text, '\0');
    const std::string_view line = pieces.back();
    (void)OperatorChatText::CanSend(line);
    (void)OperatorChatText::FindSensitiveWord(true, pieces[0], line);
    (void)OperatorChatText::NoticeText(line, false);
    (void)OperatorChatText::NoticeText(line, true);
    (void)OperatorChatText::ComposeLine(line, std::nullopt, false, [](std::string& html) {
        html = ReplaceAll(html, "/:)", "<img src=\"http://127.0.0.1:9/1.gif\"/>");
    });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Log lines go to a folder that does not exist: they are dropped.
    Platform::SetProgramFolder("/nonexistent/velquin-fuzz-text/");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 10) {
        case 0:
            NumericAnswer(text);
            break;
        case 1:
            LastTimeStamp(text);
            break;
        case 2:
            Encodings(text);
            break;
        case 3:
            HeaderLines(text);
            break;
        case 4:
            UpdateControlFile(text);
            break;
        case 5:
            LoginLink(text);
            break;
        case 6:
            DomainTools(text);
            break;
        case 7:
            Settings(text);
            break;
        case 8:
            EntitiesAndHtml(text);
            break;
        default:
            OperatorChat(text);
            break;
    }
    return 0;
}
