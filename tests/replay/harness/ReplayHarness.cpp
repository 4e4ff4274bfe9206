/*
 * Drives a business agent through recorded batches of down messages without a network.
 * ReplaySession gives the agent ReplayChannel controllers that keep the up commands it posts. Feed
 * parses a reply into messages, and Dispatch hands each message to the agent. After each message,
 * open dialogs are answered Yes and posted commands are answered with configured results, round
 * after round. Every session event is counted by name. Summary gathers these counts, a tally of
 * the model and the error lines written to the log since the session began. CheckModel checks the
 * cross-references of the agent's model, and BatchFiles lists the batch files in name order.
 */
#include "replay/harness/ReplayHarness.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "config/ConfigModule.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "protocol/down/DownBatchCollector.h"
#include "protocol/down/PermissionFlags.h"
#include "protocol/up/LMUpResponse.h"
#include "session/Activity.h"
#include "util/Loger.h"
#include "util/VelquinHelper.h"

namespace Kestrum::Replay {

using namespace Kestrum::Velquin;

namespace {

// Calls `f(event, name)` for every event of the session object.
template <class F>
void ForEachEvent(SessionEvents& e, F&& f) {
    // Each name is the key its count is stored under. VisitorDestroyed and
    // AutoRemoveOfflineVisitor are not in this list because BindEvents binds them separately with
    // handlers that count them; listing them here as well would count each of them twice.
    f(e.ConnectionChanged, "ConnectionChanged");
    f(e.ReLoginTimes, "ReLoginTimes");
    f(e.ForceClose, "ForceClose");
    f(e.ForceQuit, "ForceQuit");
    f(e.Info, "Info");
    f(e.VisitorStateChanged, "VisitorStateChanged");
    f(e.VisitorVisitingWeb, "VisitorVisitingWeb");
    f(e.VisitorChattingWithMe, "VisitorChattingWithMe");
    f(e.VisitorChattingWithOthers, "VisitorChattingWithOthers");
    f(e.VisitorOffline, "VisitorOffline");
    f(e.VisitorWaitForChatting, "VisitorWaitForChatting");
    f(e.VisitorPropertyChanged, "VisitorPropertyChanged");
    f(e.VisitorSendMsgToMe, "VisitorSendMsgToMe");
    f(e.VisitorTracingInfo, "VisitorTracingInfo");
    f(e.QueryFlag, "QueryFlag");
    f(e.ShowNormalVisitorInfoPage, "ShowNormalVisitorInfoPage");
    f(e.OperatorTransferChatToMe, "OperatorTransferChatToMe");
    f(e.MyTransferRefused, "MyTransferRefused");
    f(e.MyInviteRefused, "MyInviteRefused");
    f(e.DelBalloonMsg, "DelBalloonMsg");
    f(e.EndCoBrowser, "EndCoBrowser");
    f(e.HelpBrowseChanged, "HelpBrowseChanged");
    f(e.RemoteForOperator, "RemoteForOperator");
    f(e.TrustfulVisitorChanged, "TrustfulVisitorChanged");
    f(e.TrustfulVisitorInfoUrl, "TrustfulVisitorInfoUrl");
    f(e.ClientInfo, "ClientInfo");
    f(e.CurVisitorChanged, "CurVisitorChanged");
    f(e.CurVisitorStateChanged, "CurVisitorStateChanged");
    f(e.CurChatChanged, "CurChatChanged");
    f(e.CurTracingListChanged, "CurTracingListChanged");
    f(e.ViewInstantTyping, "ViewInstantTyping");
    f(e.PersonInformation, "PersonInformation");
    f(e.ChaterIsTyping, "ChaterIsTyping");
    f(e.InstantTyping, "InstantTyping");
    f(e.WaitForEvalueComing, "WaitForEvalueComing");
    f(e.MonitoringOperator, "MonitoringOperator");
    f(e.UnMonitoringOperator, "UnMonitoringOperator");
    f(e.OPMClosedOperator, "OPMClosedOperator");
    f(e.OperatorStatusGroup, "OperatorStatusGroup");
    f(e.OperatorStatusChanged, "OperatorStatusChanged");
    f(e.MyStatusChanged, "MyStatusChanged");
    f(e.OperatorOnline, "OperatorOnline");
    f(e.OperatorOffline, "OperatorOffline");
    f(e.RemoveOp, "RemoveOp");
    f(e.OperatorSkillChange, "OperatorSkillChange");
    f(e.GroupDeleted, "GroupDeleted");
    f(e.UpdateSkillIDList, "UpdateSkillIDList");
    f(e.GroupInfoChanged, "GroupInfoChanged");
    f(e.OperatorChatChanged, "OperatorChatChanged");
    f(e.OperatorSendMsgToMe, "OperatorSendMsgToMe");
    f(e.CurPhoneChatChanged, "CurPhoneChatChanged");
    f(e.SmsChatMsg, "SmsChatMsg");
    f(e.SmsChatClosed, "SmsChatClosed");
    f(e.UnReplyLeavewords, "UnReplyLeavewords");
    f(e.OpNotify, "OpNotify");
    f(e.MessageCenterCount, "MessageCenterCount");
    f(e.WhiteUrlList, "WhiteUrlList");
    f(e.Advertisement, "Advertisement");
    f(e.FlowCapacityInfo, "FlowCapacityInfo");
    f(e.ForBiddenWords, "ForBiddenWords");
    f(e.ConfigMsg, "ConfigMsg");
    f(e.AccountTypeInfo, "AccountTypeInfo");
    f(e.FunctionControl, "FunctionControl");
    f(e.DownMessageArrived, "DownMessageArrived");
    f(e.FAQChanged, "FAQChanged");
    f(e.FUFChanged, "FUFChanged");
    f(e.PersonFAQChanged, "PersonFAQChanged");
    f(e.FavorChanged, "FavorChanged");
    f(e.CannedUrlChanged, "CannedUrlChanged");
    f(e.FAQLoreArrived, "FAQLoreArrived");
    f(e.UploadFreUFileDone, "UploadFreUFileDone");
    f(e.DelFreUFileDone, "DelFreUFileDone");
    f(e.FileSendResult, "FileSendResult");
    f(e.UploadFAQDone, "UploadFAQDone");
    f(e.UploadPersonFAQDone, "UploadPersonFAQDone");
    f(e.UploadCannedUrlDone, "UploadCannedUrlDone");
    f(e.UploadFavorDone, "UploadFavorDone");
    f(e.UpCommandQueued, "UpCommandQueued");
    f(e.UpResponseHandled, "UpResponseHandled");
    f(e.ChangePasswordDone, "ChangePasswordDone");
}

// Rounds of answers after one message: a result may post another command, which is
// answered in the next round; a chain longer than this is cut (a loop would never end).
constexpr int kAnswerRounds = 16;

// A missing log gives 0, so a log that is created later is read from its start.
std::uintmax_t FileSize(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

// Only ASCII letters are lowered; CheckModel uses this so that grid entries differing only in case
// count as duplicates.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The tags of the trace lines (the reply received, the steps of the command threads),
// which the log writes with the error label.
constexpr std::string_view kTraceTags[] = {
    "ReceiveMsg::",
    "SendMsgRetryThread::Execute()",
    "SendingLiveMessageAgent::Execute",
    "SendingLiveMessageAgent.Execute",
    "InternalSendAllMsg PostMessage to SendingAgent",
    "ActionSendMsg add to SendMsgList",
    "Post_SENDMSG",
    "OnCmdSendMsg",
    "SendMSG MSG CMD:304",
};

// These are the states CheckModel counts as chatting with me; the tally is compared with the
// agent's own count.
bool IsChattingWithMe(int32_t state) {
    return state == 2 || state == 4 || state == 8 || state == 18 || state == 19;
}

}  // namespace

// --- summary ---

std::string ReplaySummary::Text() const {
    // Each section prints its total first, then one line for each key in the order its container
    // iterates.
    std::ostringstream out;
    auto total = [](const auto& counts) {
        int sum = 0;
        for (const auto& [key, count] : counts) sum += count;
        return sum;
    };
    out << "batches " << batches << "\n";
    out << "messages " << total(messages) << "\n";
    for (const auto& [code, count] : messages) out << "  " << code << " " << count << "\n";
    out << "model\n";
    for (const auto& [name, count] : model) out << "  " << name << " " << count << "\n";
    out << "commands " << total(commands) << "\n";
    for (const auto& [code, count] : commands) out << "  " << code << " " << count << "\n";
    out << "events " << total(events) << "\n";
    for (const auto& [name, count] : events) out << "  " << name << " " << count << "\n";
    out << "errors " << errorLines.size() << "\n";
    for (const std::string& line : errorLines) out << "  " << line << "\n";
    return out.str();
}

// Google Test calls this to print a summary in a failed assertion, so a mismatch shows the whole
// text.
void PrintTo(const ReplaySummary& summary, std::ostream* out) {
    *out << "\n" << summary.Text();
}

// --- channel ---

bool ReplayChannel::PostCommand(std::unique_ptr<LMUpMessage> command) {
    // A null command is refused. postedCodes keeps counting after AnswerCommands drains posted, so
    // Summary sees every command ever posted.
    if (!command) return false;
    ++postedCodes[command->GetCode()];
    posted.push_back(std::move(command));
    return true;
}

// --- session ---

ReplaySession::ReplaySession(Options options) : options_(std::move(options)) {
    // The log of this process: opened on the first line, in the program folder of then.
    Log().Debug("velquin_replay", "start");
    logPath_ = Platform::ProgramFolder() + "log.log";
    // Summary skips these first bytes, so lines that earlier runs left in the same log are not
    // reported.
    logStart_ = FileSize(logPath_);
    // Settings are loaded only when nobody has loaded them yet, and only then unloaded by the
    // destructor.
    if (!AppConfig::ConfigModule::IsLoaded()) {
        AppConfig::ConfigModule::Load();
        loadedSettings_ = true;
    }
    // Recording dialogs replace the platform's dialogs so that AnswerQuestions can answer whatever
    // the agent asks; the destructor removes them again.
    Platform::SetDialogs(std::make_unique<Platform::RecordingDialogs>());

    agent_ = std::make_unique<BusinessAgent>();
    auto add = [this](const std::string& url, bool main) {
        // AddChannel returns the base type, so the pointer is cast back to ReplayChannel to reach
        // its posted list. The first URL added becomes the main controller.
        auto* channel =
            static_cast<ReplayChannel*>(agent_->AddChannel(std::make_unique<ReplayChannel>(url)));
        agent_->SetController(url, channel);
        if (main) agent_->SetMainController(channel);
        channels_.push_back(channel);
    };
    add(options_.serverUrl, true);
    for (const std::string& url : options_.otherServers) add(url, false);

    // With an empty ID no own operator is set up, and the replay runs as an unnamed operator.
    if (!options_.ownOperatorId.empty()) {
        Operator* me = agent_->GetOwnOperator();
        me->LoginID = options_.ownOperatorId;
        me->OperatorID = options_.ownOperatorId;
        me->Role = Operator::kRoleOperator;
        me->Permissions = PermissionFlags();
        me->Permissions.Set(Operator::kTakeChatsFlag);
        me->Status = Operator::kStatusOnline;
        agent_->SetOperatorId(options_.ownOperatorId);
        // shared_from_this requires that the own operator is already held by a shared pointer.
        agent_->AddOperator(me->shared_from_this());
    }
    BindEvents();
}

// Bindings are dropped first, so handlers that capture this and the agent cannot run while the
// agent is being torn down. Dialogs and settings go only after the agent.
ReplaySession::~ReplaySession() {
    binding_.Reset();
    agent_.reset();
    Platform::SetDialogs(nullptr);
    if (loadedSettings_) AppConfig::ConfigModule::Unload();
}

void ReplaySession::BindEvents() {
    // Each event gets a counter that ignores the event's arguments.
    ForEachEvent(agent_->Events(), [this](auto& event, const char* name) {
        binding_.Bind(event, [this, name](auto&&...) { ++events_[name]; });
    });
    // The removal events take visitors out of the model as the main window's visitor list
    // does: a visitor asked to go goes when it may, and above the soft limit every offline
    // visitor that may go goes.
    BusinessAgent& agent = *agent_;
    binding_.Bind(agent.Events().VisitorDestroyed, [this, &agent](Visitor* visitor) {
        ++events_["VisitorDestroyed"];
        // The visitor is erased only when the agent allows it; otherwise the event is still
        // counted and the visitor stays.
        if (visitor && agent.CanRemoveOfflineVisitor(visitor)) agent.EraseVisitor(visitor->ID);
    });
    binding_.Bind(agent.Events().AutoRemoveOfflineVisitor, [this, &agent] {
        ++events_["AutoRemoveOfflineVisitor"];
        // Every visitor the agent offers as removable is erased.
        for (const std::string& id : agent.GetRemovableOfflineVisitors()) agent.EraseVisitor(id);
    });
}

std::vector<std::unique_ptr<LMDownMessage>> ReplaySession::Walk(std::string reply) const {
    DownBatchCollector batch(options_.serverUrl);
    batch.Collect(reply);
    std::vector<std::unique_ptr<LMDownMessage>> messages;
    messages.reserve(batch.items.size());
    // Nodes that could not be read leave an item without a message; they are dropped here, so they
    // count neither as messages nor as dispatched.
    for (auto& item : batch.items)
        if (item.message) messages.push_back(std::move(item.message));
    return messages;
}

void ReplaySession::Dispatch(std::vector<std::unique_ptr<LMDownMessage>> messages) {
    // A batch counts even if it has no readable message.
    ++batches_;
    for (auto& message : messages) {
        // The type is read before the message is moved into the handler.
        ++messages_[message->GetTp()];
        agent_->LMDownMessageHandler(std::move(message));
        // Dialogs are answered before commands, so a command posted by answering a question is
        // answered before the next message.
        AnswerQuestions();
        AnswerCommands();
    }
    // The main window's clock draws the queued rows once a second; a batch stands for one.
    agent_->GridUpdateCache.Clear();
}

size_t ReplaySession::Feed(std::string reply) {
    auto messages = Walk(std::move(reply));
    const size_t count = messages.size();
    Dispatch(std::move(messages));
    return count;
}

void ReplaySession::AnswerCommands() {
    // Example: a result that posts a new command gets that command answered in the next round.
    // Commands still posted after 16 rounds stay in posted and are answered after the next
    // message.
    for (int round = 0; round < kAnswerRounds; ++round) {
        std::vector<std::unique_ptr<LMUpMessage>> waiting;
        for (ReplayChannel* channel : channels_) {
            // Commands are moved out before being answered, because the response handler may post
            // new ones into the same lists.
            for (auto& command : channel->posted) waiting.push_back(std::move(command));
            channel->posted.clear();
        }
        if (waiting.empty()) return;
        for (auto& command : waiting) {
            // A per-code result wins over the default. With {324: 0}, command 324 fails while the
            // others get options_.result.
            const auto own = options_.resultByCode.find(command->GetCode());
            const int32_t result =
                own != options_.resultByCode.end() ? own->second : options_.result;
            agent_->LMUpResponseHander(std::make_unique<LMUpResponse>(std::move(command), result));
        }
    }
}

void ReplaySession::AnswerQuestions() {
    // If dialogs of another kind are set, there is nothing to answer.
    auto* dialogs = dynamic_cast<Platform::RecordingDialogs*>(&Platform::GetDialogs());
    if (!dialogs) return;
    // Stops when no question is waiting or after 16 answers.
    for (int round = 0; round < kAnswerRounds && dialogs->AnswerNext(Platform::Box::kIdYes);
         ++round) {
    }
}

ReplaySummary ReplaySession::Summary() const {
    ReplaySummary summary;
    summary.batches = batches_;
    summary.messages = messages_;
    summary.events = events_;
    for (const ReplayChannel* channel : channels_)
        for (const auto& [code, count] : channel->postedCodes) summary.commands[code] += count;

    auto& model = summary.model;
    const BusinessAgent& agent = *agent_;
    model["visitors"] = static_cast<int>(agent.Visitors.size());
    for (const auto& [id, visitor] : agent.Visitors) {
        ++model["visitors in state " + std::to_string(visitor->GetState())];
        if (visitor->CurChat) ++model["open chats"];
        // Pages are the tracing entries summed over all visitors.
        model["pages"] += static_cast<int>(visitor->TracingList.size());
    }
    model["operators"] = static_cast<int>(agent.Operators.size());
    for (const auto& [id, op] : agent.Operators)
        ++model["operators in status " + std::to_string(op->Status)];
    model["activities"] = static_cast<int>(agent.ActivityList.size());
    model["chatting with me"] = agent.GetChattingVisitorCount();
    model["phone visitors"] = static_cast<int>(agent.PhoneVisitors.size());
    model["waiting evaluations"] = agent.WaitingEvaluations.Count();
    model["current visitor"] = agent.GetCurVisitor() ? 1 : 0;

    // A line begins with its date and label; the lines of a long text (a whole reply) that
    // follow have none. The log labels its trace lines like errors: those are left out.
    std::ifstream log(logPath_, std::ios::binary);
    // Reading starts at the size the log had when the session began.
    log.seekg(static_cast<std::streamoff>(logStart_));
    static constexpr std::string_view kLabel = "  [error]  ";
    static constexpr size_t kDateLength = 19;  // "yyyy-mm-dd hh:mm:ss"
    for (std::string line; std::getline(log, line);) {
        // Lines written with CRLF lose their carriage return before the checks below.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A line counts only if the label starts right after the 19-character date. Shorter lines,
        // other labels and the continuation lines of a long text are skipped.
        if (line.size() < kDateLength + kLabel.size() ||
            line.compare(kDateLength, kLabel.size(), kLabel) != 0)
            continue;
        // The entry keeps the label without its two leading spaces; the tag is the text after the
        // label, which is checked against the trace tags.
        std::string entry = line.substr(kDateLength + 2);
        const std::string_view tag = std::string_view(entry).substr(kLabel.size() - 2);
        if (std::none_of(std::begin(kTraceTags), std::end(kTraceTags),
                         [&tag](std::string_view trace) { return tag.starts_with(trace); }))
            summary.errorLines.push_back(std::move(entry));
    }
    return summary;
}

// A single regular file gives a list of just that file, and a missing path gives an empty list. A
// directory is read without recursion and sorted by filename byte by byte, so numbered prefixes
// set the order of the batches.
std::vector<std::filesystem::path> BatchFiles(const std::filesystem::path& path) {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::is_directory(path)) {
        if (std::filesystem::is_regular_file(path)) files.push_back(path);
        return files;
    }
    for (const auto& entry : std::filesystem::directory_iterator(path))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return a.filename().string() < b.filename().string();
    });
    return files;
}

// --- the model's rules ---

std::vector<std::string> CheckModel(const BusinessAgent& agent) {
    std::vector<std::string> faults;
    auto fault = [&faults](std::string text) { faults.push_back(std::move(text)); };

    std::unordered_set<const Activity*> owned;
    // Every activity a visitor or operator refers to must be one of the activities the agent's
    // ActivityList holds; this set makes each check a lookup.
    for (const auto& activity : agent.ActivityList) owned.insert(activity.get());
    auto isOwned = [&owned](const Activity* activity) { return owned.count(activity) != 0; };

    int chatting = 0;
    for (const auto& [id, visitor] : agent.Visitors) {
        if (!visitor) {
            fault("visitor " + id + ": empty entry");
            continue;
        }
        const Visitor& v = *visitor;
        if (v.ID != id) fault("visitor " + id + ": keyed under another ID than its own " + v.ID);
        // This catches an entry stored under a key that lookup by ID does not return.
        if (agent.FindVisitor(id) != &v) fault("visitor " + id + ": not found by its ID");
        if (!v.GetUserID().empty() && !agent.FindVisitorByUserID(v.GetUserID()))
            fault("visitor " + id + ": not found by its user ID");
        if (VelquinHelper::IsValidChatID(v.GetRawRecordID()) &&
            !agent.FindVisitorByRecordID(v.GetRawRecordID()))
            fault("visitor " + id + ": not found by its record ID");
        // More than 20 tracing pages on one visitor is reported.
        if (v.TracingList.size() > 20) fault("visitor " + id + ": more than 20 pages");
        if (v.CurChat) {
            if (!isOwned(v.CurChat)) fault("visitor " + id + ": open chat not in the session");
            if (std::find(v.PastChats.begin(), v.PastChats.end(), v.CurChat) != v.PastChats.end())
                fault("visitor " + id + ": open chat also archived");
        }
        for (const ChattingActivity* chat : v.PastChats)
            if (!isOwned(chat)) fault("visitor " + id + ": archived chat not in the session");
        if (v.CurVisit && !isOwned(v.CurVisit))
            fault("visitor " + id + ": page visit not in the session");
        for (const VisitingActivity* visit : v.VisitList)
            if (!isOwned(visit)) fault("visitor " + id + ": ended visit not in the session");
        // Counted here to compare with GetChattingVisitorCount after the loop.
        if (IsChattingWithMe(v.GetState())) ++chatting;
    }
    if (agent.GetChattingVisitorCount() != chatting)
        fault("chatting count " + std::to_string(agent.GetChattingVisitorCount()) + " for " +
              std::to_string(chatting) + " visitors chatting with me");

    // Both the current and the selected visitor, when set, must be the objects the model finds
    // under their IDs.
    for (const Visitor* v : {agent.GetCurVisitor(), agent.GetSelectedVisitor()})
        if (v && agent.FindVisitor(v->ID) != v)
            fault("current or selected visitor " + v->ID + " is not in the model");

    for (const auto& [id, op] : agent.Operators) {
        if (!op) {
            fault("operator " + id + ": empty entry");
            continue;
        }
        // The open chats are gathered first, so an ended chat can be checked against them.
        std::set<const ChattingActivity*> open(op->Chats.begin(), op->Chats.end());
        for (const ChattingActivity* chat : op->Chats)
            if (!isOwned(chat)) fault("operator " + id + ": chat not in the session");
        for (const ChattingActivity* chat : op->EndedChats) {
            if (!isOwned(chat)) fault("operator " + id + ": ended chat not in the session");
            if (open.count(chat)) fault("operator " + id + ": chat both open and ended");
        }
    }

    const TGridUpdateCacheList& grid = agent.GridUpdateCache;
    // The queue's count and its item list must agree, and every listed ID must also be contained.
    if (grid.Count() != grid.Items().size()) fault("grid queue: count differs from its items");
    std::set<std::string> queued;
    for (const std::string& id : grid.Items()) {
        if (!grid.Contains(id)) fault("grid queue: " + id + " listed but not contained");
        // IDs are compared lowercased, so "A1" and "a1" count as queued twice.
        if (!queued.insert(Lower(id)).second) fault("grid queue: " + id + " queued twice");
    }

    for (const TWaitForEvalueList* list : {&agent.WaitingEvaluations, &agent.SubmittedEvaluations})
        for (int i = 0; i < list->Count(); ++i)
            if (list->IndexOf(list->GetKey(i)) != i)
                fault("evaluations: record ID " + list->GetKey(i) + " listed twice");

    for (const std::string& id : agent.GetRemovableOfflineVisitors()) {
        const Visitor* v = agent.FindVisitor(id);
        // Every ID offered for removal must be in the model in state 16, which this check treats
        // as offline.
        if (!v || v->GetState() != 16)
            fault("visitor " + id + ": offered for removal while not offline in the model");
    }
    return faults;
}

}  // namespace Kestrum::Replay
