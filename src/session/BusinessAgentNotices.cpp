// Server messages with settings, notices and control: advertisements, notices and forced
// closes, the server's settings, counters and lists the main window shows, and the two
// customer-record results the server pushes (chat subjects, card categories).
#include <mutex>
#include <string>

#include "config/ConfigModule.h"
#include "crm/ListContactCategoryResult.h"
#include "crm/Subject.h"
#include "crm/TCRMManager.h"
#include "protocol/down/AccountTypeInfo.h"
#include "protocol/down/Advertisement.h"
#include "protocol/down/ConfigMsg.h"
#include "protocol/down/FlowCapacityInfo.h"
#include "protocol/down/ForBiddenWordsMsg.h"
#include "protocol/down/FunctionControl.h"
#include "protocol/down/Info.h"
#include "protocol/down/TarvoForceQuite.h"
#include "protocol/down/UnReplyLeavewordsHintMsg.h"
#include "protocol/down/ZarnikNewMessageNum.h"
#include "protocol/down/ZarnikWhiteUrlMsg.h"
#include "session/BusinessAgent.h"

namespace Kestrum::Velquin {

namespace {

// Function-local statics are built on first use with thread-safe initialisation, so the mutex
// exists before any caller locks it, on whatever thread.
std::mutex& OqsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& OqsText() {
    static std::string text;
    return text;
}

}  // namespace

std::string GetOqsUrl() {
    // Returns a copy taken under the lock, so a reader never sees the text while SetOqsUrl is
    // replacing it.
    std::lock_guard lock(OqsMutex());
    return OqsText();
}

void SetOqsUrl(std::string url) {
    std::lock_guard lock(OqsMutex());
    OqsText() = std::move(url);
}

void BusinessAgent::Apply(Advertisement& m) {
    events_.Advertisement.Raise(m.url);
}

void BusinessAgent::Apply(Info& m) {
    // Levels 0, and 1 or 2, map to display levels 0 and 1, and level 3 ends the session. Any other
    // level is logged at debug with the level as the id.
    switch (m.lev) {
        case 0:
            events_.Info.Raise(0, m.text);
            return;
        case 1:
        case 2:
            events_.Info.Raise(1, m.text);
            return;
        case 3:
            // Closed by the administrator or logged in elsewhere: nothing more is applied.
            Active = false;
            // Once Active is false, LMDownMessageHandler returns at its start for every later
            // message. The own operator is set to status 0 and the agents are deactivated before
            // the UI hears of it.
            SetOperatorStatus(GetOwnOperator(), 0);
            DeactivateAgents();
            events_.Info.Raise(0, m.text);
            events_.ForceClose.Raise(3, "被管理员强行关闭或在其它地方登录了");
            return;
        default:
            LogDropped(m, std::to_string(m.lev));
    }
}

void BusinessAgent::Apply(ConfigMsg& m) {
    FileUrl = m.furl;
    DownloadFileUrl = m.dfurl;
    Ability = m.ability;
    SetOqsUrl(m.oqsurl);
    PcHelpUrl = m.pchelpurl;
    auto& general = AppConfig::GeneralConfig::Instance();
    // The general settings take both values as sent, even 0 or below, while serverSettings_ keeps
    // its old limits then. For example, maxSendMsgLength 0 writes 0 here but leaves maxMsgLength
    // as it was.
    general.SetMaxSendMsgLength(m.maxSendMsgLength);
    general.SetOperatorSessionTime(m.operatorSessionTime);
    // A limit the message leaves at 0 or below keeps the one before.
    if (m.maxSendMsgLength > 0) serverSettings_.maxMsgLength = m.maxSendMsgLength;
    if (m.maxSendFileLength > 0) serverSettings_.maxFileSize = m.maxSendFileLength;
    events_.ConfigMsg.Raise(&m);
}

void BusinessAgent::Apply(FlowCapacityInfo& m) {
    events_.FlowCapacityInfo.Raise(m.bnfc, m.tfc, m.cfc);
}

void BusinessAgent::Apply(AccountTypeInfo& m) {
    events_.AccountTypeInfo.Raise(m.atp, m.ana, std::to_string(m.sg), m.text);
}

void BusinessAgent::Apply(UnReplyLeavewordsHintMsg& m) {
    events_.UnReplyLeavewords.Raise(std::to_string(m.ln));
}

void BusinessAgent::Apply(FunctionControl& m) {
    events_.FunctionControl.Raise(&m);
}

void BusinessAgent::Apply(ForBiddenWordsMsg& m) {
    // Any nonzero enable turns the filter on. The word list is stored as sent even when the filter
    // is off.
    serverSettings_.sensitiveWordsOn = m.enable != 0;
    serverSettings_.sensitiveWords = m.words;
    events_.ForBiddenWords.Raise(m.enable != 0, m.words, m.text);
}

void BusinessAgent::Apply(ZarnikNewMessageNum& m) {
    events_.MessageCenterCount.Raise(m.newNum);
}

void BusinessAgent::Apply(ZarnikWhiteUrlMsg& m) {
    serverSettings_.allowedUrls = m.urlContent;
    events_.WhiteUrlList.Raise(m.urlContent);
}

void BusinessAgent::Apply(TarvoForceQuite& m) {
    events_.ForceQuit.Raise(m.text);
}

void BusinessAgent::Apply(Subject& m) {
    TCRMManager& records = TCRMManager::GetInstance();
    // The raw XML is stored on the manager before Process runs on that same manager.
    records.SubjectXml = m.GetXml();
    m.Process(records);
}

void BusinessAgent::Apply(ListContactCategoryResult& m) {
    m.Process(TCRMManager::GetInstance());
}

}  // namespace Kestrum::Velquin
