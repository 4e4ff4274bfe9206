#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "net/HttpRequest.h"
#include "net/LMUpMessage2Base.h"

namespace Kestrum::Velquin {

class TCRMManager;
class RecordSessionView;
class LMDownMessage2;

// A customer-record command. It carries its own HTTP request object; the record manager
// fills it and resolves its server and session on the GUI thread (ResolveServer), the
// command thread runs Send, and the GUI thread runs Execute and deletes it. Used once.
class LMUpMessage2 : public LMUpMessage2Base {
public:
    enum class Transport { Get, Post, PostWide };

    // Makes the request object (through the factory in force), sets the effective proxy
    // and the main session.
    explicit LMUpMessage2(int32_t code);
    ~LMUpMessage2() override;

    // The send step, on the command thread: the request of URL, transport and form fields,
    // the reply kept in Reply() (empty when the request failed), and the debug line
    // "<class>.Send" " ret=<reply> <url>".
    virtual void Send();
    // The result step, on the GUI thread.
    virtual void Execute(TCRMManager& manager) = 0;

    // The class name for log tags ("UpdateContact").
    virtual const char* ClassName() const = 0;
    // The action number of the commands that have one (333 to 336); 0 for the others.
    virtual int GetAction() const { return 0; }
    virtual Transport GetTransport() const { return Transport::Post; }
    // The form fields, values already encoded; ordered by name when the body is written.
    virtual Net::FormFields Fields() const { return {}; }

    // Picks the server base URL and the session ID from the session, on the GUI thread,
    // before the command is posted. Commands that name a visitor go to that visitor's
    // server (an empty visitor ID: the current visitor's), with that server's session;
    // an unknown visitor, and every other command, to the fast server with the main
    // session.
    void ResolveServer(const RecordSessionView& session);
    void SetServer(std::string baseUrl, std::string sessionId);
    const std::string& BaseUrl() const { return baseUrl_; }
    const std::string& SessionId() const { return sessionId_; }
    // Base URL + "/OperatorServer?cmd=" (or "/OperatorManagerServer?cmd=") + code.
    std::string RequestUrl() const;

    const std::string& Reply() const { return reply_; }
    void SetReply(std::string reply) { reply_ = std::move(reply); }
    // What the send step threw, "" when it did not throw. The command thread records it
    // and clears the reply, so the result step takes its failure branch.
    const std::string& SendError() const { return sendError_; }
    void SetSendError(std::string message);

    Net::HttpRequest& Request() { return *request_; }

    // The reply tests: an update succeeded when the reply is exactly "1"; a query answered
    // with a document when the reply is neither empty nor "0".
    bool UpdateOk() const { return reply_ == "1"; }
    bool IsDocument() const { return !reply_.empty() && reply_ != "0"; }

    // Replaces how commands make their request objects (tests); empty restores libcurl.
    using RequestFactory = std::function<std::unique_ptr<Net::HttpRequest>()>;
    static void SetRequestFactory(RequestFactory factory);

protected:
    // True for the commands whose visitor chooses the server (333 to 336).
    virtual bool NamesVisitor() const { return false; }
    virtual std::string ServerVisitorId() const { return {}; }
    // True for the commands of "/OperatorManagerServer" (411, 412).
    virtual bool IsManagerCommand() const { return false; }

    // Parses the reply into `result`. False, with an "[error]" line tagged
    // "<class>.Execute", when the reply does not load as XML or lacks what the result
    // needs; the result is then to be treated as a failed reply.
    bool ParseReply(LMDownMessage2& result) const;

    // The form field helpers: text percent-encoded as UTF-8, integers in decimal.
    static std::string Text(std::string_view value);
    static std::string Number(int64_t value);

private:
    std::unique_ptr<Net::HttpRequest> request_;
    std::string baseUrl_;
    std::string sessionId_;
    std::string reply_;
    std::string sendError_;
};

}  // namespace Kestrum::Velquin
