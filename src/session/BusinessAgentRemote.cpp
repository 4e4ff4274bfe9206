// Remote assistance (the remote-operating steps and the remote-help program) and
// co-browsing, as the chat display's decision links and menus call them.
#include <exception>
#include <stdexcept>
#include <vector>

#include "config/ConfigModule.h"
#include "config/RemoteHelpConfig.h"
#include "config/TextList.h"
#include "net/AgentChannel.h"
#include "platform/Dialogs.h"
#include "platform/RemoteHelpLauncher.h"
#include "platform/SystemRandom.h"
#include "protocol/up/EndCB.h"
#include "protocol/up/HalvexRemoteHelpForOperator.h"
#include "protocol/up/RemoteStep.h"
#include "protocol/up/StartupCB.h"
#include "session/BusinessAgent.h"
#include "session/OutboundText.h"
#include "util/Loger.h"
#include "util/Md5.h"

namespace Kestrum::Velquin {
namespace {

// A number of `bits` (a multiple of 32) random bits from the system's random source, in
// decimal.
std::string RandomDecimal(int bits) {
    // Little-endian 32-bit words; repeated division by 10 gives the digits.
    std::vector<uint32_t> words(static_cast<size_t>(bits / 32));
    // For 128 bits this is four 32-bit words, filled in one call as 16 random bytes.
    Platform::FillSystemRandom(words.data(), words.size() * sizeof(uint32_t));
    std::string digits;
    // The loop ends once every word has been divided down to zero.
    auto isZero = [&] {
        for (uint32_t w : words)
            if (w != 0) return false;
        return true;
    };
    // A do-while loop, so a number that is zero from the start still gives the single digit "0".
    do {
        uint64_t remainder = 0;
        // This is long division from the most significant word, the highest index, down. Each step
        // carries the previous remainder into the top 32 bits of a 64-bit value, so value / 10
        // fits back into 32 bits. Example: words {5, 1} hold 4294967301. Word 1 gives quotient 0
        // and remainder 1. Then (1 << 32) | 5 gives quotient 429496730 and remainder 1.
        for (size_t i = words.size(); i-- > 0;) {
            const uint64_t value = (remainder << 32) | words[i];
            words[i] = static_cast<uint32_t>(value / 10);
            remainder = value % 10;
        }
        // The final remainder is the number's lowest decimal digit, so each digit is put in front
        // of the ones found before it.
        digits.insert(digits.begin(), static_cast<char>('0' + remainder));
    } while (!isZero());
    return digits;
}

// A random number below 1000 from the system's random source.
uint32_t RandomBelow1000() {
    uint32_t value = 0;
    Platform::FillSystemRandom(&value, sizeof value);
    // The result lies in 0..999.
    return value % 1000;
}

// Strips spaces, tabs, CR and LF from both ends; empty or all-whitespace text gives an empty
// string.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    // The length is last - first + 1: " ab " has first 1 and last 2, which gives "ab".
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

// Without a current chat visitor nothing is posted; `step` and `type` go into the command
// unchanged.
void BusinessAgent::ActionRemoteStep(int32_t step, int32_t type) {
    Visitor* visitor = CurrentChatVisitor();
    if (!visitor) return;
    OutboundScope scope(*this);
    // One-time credentials from the system's random source: the help ID names the
    // session, the pass is the MD5 of a random 128-bit number (IDs are never read as
    // numbers, so company IDs with ":" work).
    std::string text;
    try {
        Visitor::DetailPart& details = visitor->EditDetails();
        // The parts are joined without separators: operator "op1", company "c:9" and 42 give
        // "op1c:942".
        details.RemoteHelpID =
            ownOperator_->OperatorID + companyId_ + std::to_string(RandomBelow1000());
        // The random decimal itself stays in the visitor's details; only its MD5 goes into the
        // text.
        details.RemoteHelpSum = RandomDecimal(128);
        const std::string pass = CMd5A().MD5String(details.RemoteHelpSum);
        // The text is a query-string fragment that starts with "&" and carries the server, the
        // fixed port 8080, the id and the pass.
        text = "&server=" + PcHelpUrl + "&port=8080&id=" + details.RemoteHelpID + "&pass=" + pass;
    } catch (const std::exception& e) {
        // Without fresh credentials nothing is sent.
        Log().Error("BusinessAgent::ActionRemoteStep", e.what());
        return;
    }
    // The command is addressed to the visitor's own server, both as its URL and as the post
    // target.
    auto command = std::make_unique<RemoteStep>(visitor->ID, step, type, text);
    command->SetServerUrl(visitor->ServerUrl);
    PostToServer(visitor->ServerUrl, std::move(command));
}

// Posts to the current chat visitor's server, whatever `visitorId` names. The session ID comes
// from that server's channel, or is empty when no channel is found.
void BusinessAgent::ActionHalvexRemoteHelpForOperator(const std::string& operatorId,
                                                      const std::string& visitorId,
                                                      const std::string& type) {
    Visitor* visitor = CurrentChatVisitor();
    if (!visitor) return;
    OutboundScope scope(*this);
    // The URL is copied once, so the channel lookup, the command and the post all name the same
    // server.
    const std::string serverUrl = visitor->ServerUrl;
    AgentChannel* channel = GetControllerByServer(serverUrl);
    auto command = std::make_unique<HalvexRemoteHelpForOperator>(
        channel ? channel->GetSessionId() : std::string(), operatorId, visitorId, type);
    command->SetServerUrl(serverUrl);
    PostToServer(serverUrl, std::move(command));
}

// Acts only while some chat visitor is current and the visitor named by `visitorId` has an open
// chat.
void BusinessAgent::ProcessRemoteForOperator(const std::string& visitorId, int answer) {
    if (!CurrentChatVisitor()) return;
    Visitor* visitor = FindVisitor(visitorId);
    if (!visitor || !visitor->CurChat) return;
    ModelOperation operation(*this);
    // Holds the visitor alive while listeners of the raised events run.
    std::shared_ptr<Visitor> keep = visitor->shared_from_this();
    // 0 and 1 are the visitor's answers, shown as a refused or an accepted line; any other value
    // is treated as an offer.
    if (answer == 0 || answer == 1) {
        AddOwnLine(
            visitor,
            std::string(answer == 0 ? OutboundText::kRemoteRefused : OutboundText::kRemoteAccepted),
            false);
        events_.CurChatChanged.Raise();
        return;
    }
    // An offer: the operator decides through the two links; nothing starts before that.
    auto& item = visitor->CurChat->AddLine(0, ChattingActivity::kPlain,
                                           ChattingActivity::kFromOperator, std::string());
    const DecisionLink& accept =
        AddDecisionLink(item, DecisionLink::Kind::RemoteAccept, "33", visitor->ID);
    const std::string acceptAnchor = accept.Anchor("接受");
    const DecisionLink& refuse =
        AddDecisionLink(item, DecisionLink::Kind::RemoteRefuse, "33", visitor->ID);
    const std::string refuseAnchor = refuse.Anchor("拒绝");
    item.Text =
        OutboundText::RemoteHelpOfferLine(visitor->GetDisplayName(), acceptAnchor, refuseAnchor);
    events_.CurChatChanged.Raise();
}

// Starts the remote-help program with a login token. When the program is not installed in the
// configured folder, it writes a download line into lineVisitor's chat instead, and `offered` only
// shapes that line.
BusinessAgent::RemoteHelpStart BusinessAgent::StartRemoteHelpProgram(Visitor& lineVisitor,
                                                                     bool offered) {
    std::shared_ptr<Visitor> keep = lineVisitor.shared_from_this();
    try {
        // The same ticks go into the token's hashed input and onto the program's command line.
        const std::string ticks = std::to_string(clock_->TickMs());
        // The first item of the remembered operator entry, read as the settings' comma text.
        const std::vector<std::string> entry =
            AppConfig::SplitCommaText(AppConfig::LoginConfig::Instance().GetCurOpID());
        // An empty entry gives an empty login ID; the token is still built from it.
        const std::string loginId = entry.empty() ? std::string() : entry.front();
        const AppConfig::RemoteHelpConfig config = AppConfig::RemoteHelpConfig::Read();
        // Example: login ID "a", ticks "100" and salt "s" give the MD5 of "a100s".
        const std::string token = CMd5A().MD5String(loginId + ticks + config.tokenSalt);
        // Trimmed so that whitespace around the configured folder affects neither the install
        // check nor the program path.
        const std::string folder = Trim(config.installDir);
        Platform::RemoteHelpLauncher& launcher = Platform::GetRemoteHelpLauncher();
        if (!launcher.IsInstalled(folder)) {
            AddOwnLine(&lineVisitor,
                       OutboundText::RemoteHelpDownloadLine(
                           AppConfig::ServerConfig::Instance().GetCurrentUrl(), offered),
                       false);
            events_.CurChatChanged.Raise();
            // Reported as NotInstalled, not Failed: the download line is the only feedback and no
            // error box appears.
            return RemoteHelpStart::NotInstalled;
        }
        const std::string program = folder + "/bin/Halvex.exe";
        // One argument whose fields are joined by "|": the flag, the login ID, the ticks and the
        // token.
        if (!launcher.Start(program, {"-login_no_reg|" + loginId + "|" + ticks + "|" + token}))
            throw std::runtime_error("cannot start " + program);
        return RemoteHelpStart::Started;
    } catch (const std::exception& e) {
        Log().Error("BusinessAgent::StartRemoteHelpProgram", e.what());
        Platform::GetDialogs().Ask(OutboundText::kRemoteHelpError + std::string(e.what()),
                                   OutboundText::kNoticeCaption,
                                   Platform::Box::kOk | Platform::Box::kIconError, nullptr);
        return RemoteHelpStart::Failed;
    }
}

// An unknown visitor gives Failed without opening a model operation.
BusinessAgent::RemoteHelpStart BusinessAgent::AcceptRemoteHelpOffer(const std::string& visitorId) {
    Visitor* visitor = FindVisitor(visitorId);
    if (!visitor) return RemoteHelpStart::Failed;
    ModelOperation operation(*this);
    return StartRemoteHelpProgram(*visitor, true);
}

BusinessAgent::RemoteHelpStart BusinessAgent::ActionStartRemoteHelp() {
    Visitor* visitor = CurrentChatVisitor();
    if (!visitor) return RemoteHelpStart::Failed;
    std::shared_ptr<Visitor> keep = visitor->shared_from_this();
    RemoteHelpStart started;
    {
        ModelOperation operation(*this);
        started = StartRemoteHelpProgram(*visitor, false);
    }
    // The visitor is asked to connect only to a program that runs.
    if (started == RemoteHelpStart::Started)
        ActionHalvexRemoteHelpForOperator(ownOperator_->OperatorID, visitor->ID, "2");
    return started;
}

// Uses curVisitor_, not the current chat visitor as the remote actions do.
void BusinessAgent::ActionStartupCB(const std::string& url) {
    Visitor* visitor = curVisitor_;
    if (!visitor) return;
    OutboundScope scope(*this);
    auto command = std::make_unique<StartupCB>(visitor->ID, url);
    command->SetServerUrl(visitor->ServerUrl);
    PostToServer(visitor->ServerUrl, std::move(command));
}

void BusinessAgent::ActionEndCB(const std::string& coBrowseId, const std::string& visitorId) {
    // The end goes to the server of the visitor whose co-browse it is.
    Visitor* visitor = FindVisitor(visitorId);
    // An unknown visitorId falls back to the current visitor's server, but the command still
    // carries the given visitorId.
    if (!visitor) visitor = curVisitor_;
    if (!visitor) return;
    OutboundScope scope(*this);
    auto command = std::make_unique<EndCB>(coBrowseId, visitorId);
    command->SetServerUrl(visitor->ServerUrl);
    PostToServer(visitor->ServerUrl, std::move(command));
}

}  // namespace Kestrum::Velquin
