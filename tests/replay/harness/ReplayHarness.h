#pragma once
// A headless console session fed with recorded long-poll replies: each reply goes through
// the real batch walk and every message it makes reaches the session's message handler in
// delivery order, as the main window hands them over. Fake channels take every command
// the session posts and answer it (result 1 unless told otherwise), every question is
// answered with yes, and every session event has a listener; the removal events take
// visitors out of the model as the main window does. Used by the replay program, its
// test, the dispatch benchmark and the fuzz target over walk and dispatch.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "net/AgentChannel.h"
#include "protocol/down/LMDownMessage.h"
#include "protocol/up/LMUpMessage.h"
#include "session/BusinessAgent.h"
#include "util/Event.h"

namespace Kestrum::Replay {

// What a replay did: messages delivered, the model it left, commands the session posted,
// events it raised and the error lines it logged.
struct ReplaySummary {
    int batches = 0;
    std::map<int32_t, int> messages;      // delivered, by type code
    std::map<std::string, int> model;     // counts of the model's parts, by name
    std::map<int32_t, int> commands;      // posted, by command code
    std::map<std::string, int> events;    // raised, by event name
    std::vector<std::string> errorLines;  // "[error]" lines of the log, without their date

    friend bool operator==(const ReplaySummary&, const ReplaySummary&) = default;
    // The summary as the replay program prints it.
    std::string Text() const;
};
void PrintTo(const ReplaySummary& summary, std::ostream* out);

// A channel without threads: keeps what the session posts until the replay answers it.
class ReplayChannel : public Velquin::AgentChannel {
public:
    explicit ReplayChannel(std::string baseUrl) : baseUrl_(std::move(baseUrl)) {}
    bool PostCommand(std::unique_ptr<Velquin::LMUpMessage> command) override;
    std::string GetBaseUrl() const override { return baseUrl_; }
    void SetBaseUrl(std::string url) override { baseUrl_ = std::move(url); }
    std::string GetSessionId() const override { return sessionId_; }
    void SetSessionId(std::string id) override { sessionId_ = std::move(id); }
    void Activate() override {}
    void Deactivate() override {}
    void Stop() override {}
    void SetPollRate(float) override {}

    std::vector<std::unique_ptr<Velquin::LMUpMessage>> posted;  // not answered yet
    std::map<int32_t, int> postedCodes;                         // every command, by code

private:
    std::string baseUrl_;
    std::string sessionId_ = "replay";
};

class ReplaySession {
public:
    struct Options {
        // The server the replies come from (stamped on every message; the main channel).
        std::string serverUrl = "http://replay.example/velquin";
        // Further servers with a channel of their own (their commands are answered too).
        std::vector<std::string> otherServers;
        // The own operator's ID; empty: nobody is logged in.
        std::string ownOperatorId;
        // The result of every command, unless its code has its own below.
        int32_t result = 1;
        std::map<int32_t, int32_t> resultByCode;
    };

    // Builds the session. The settings are loaded when nobody has loaded them; the log is
    // the one of the program folder the process logs in (its "[error]" lines written from
    // now on go into the summary).
    explicit ReplaySession(Options options);
    ~ReplaySession();
    ReplaySession(const ReplaySession&) = delete;
    ReplaySession& operator=(const ReplaySession&) = delete;

    Velquin::BusinessAgent& Agent() { return *agent_; }

    // Walks one reply and dispatches what it made; returns the number of messages.
    size_t Feed(std::string reply);
    // The two halves of Feed: the walk alone (the objects in delivery order) ...
    std::vector<std::unique_ptr<Velquin::LMDownMessage>> Walk(std::string reply) const;
    // ... and their dispatch, each message followed by the answers to the commands it
    // posted and to the questions it asked; then the grid rows are taken as drawn.
    void Dispatch(std::vector<std::unique_ptr<Velquin::LMDownMessage>> messages);

    ReplaySummary Summary() const;

private:
    void AnswerCommands();
    void AnswerQuestions();
    void BindEvents();

    Options options_;
    std::unique_ptr<Velquin::BusinessAgent> agent_;
    std::vector<ReplayChannel*> channels_;
    Util::EventBinding binding_;
    std::map<std::string, int> events_;
    std::map<int32_t, int> messages_;
    int batches_ = 0;
    std::string logPath_;
    std::uintmax_t logStart_ = 0;
    bool loadedSettings_ = false;
};

// The batch files of a folder (regular files, in name order), or the file itself.
std::vector<std::filesystem::path> BatchFiles(const std::filesystem::path& path);

// Breaches of the model's rules, one text each (none for a sound model): map keys and
// lookups agree, the current and selected visitors are in the model, open and archived
// chats and visits are owned by the session and not both, the page list keeps its cap,
// the grid queue holds each ID once, the evaluation lists each record ID once, the
// chatting count matches the states, and only offline visitors are offered for removal.
std::vector<std::string> CheckModel(const Velquin::BusinessAgent& agent);

}  // namespace Kestrum::Replay
