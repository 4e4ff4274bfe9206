#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Kestrum::Velquin {

// How a sender transmits a command.
enum class UpMethod {
    Get,       // plain GET of base URL + GetUrl(); no body
    FormPost,  // form POST of base URL + GetUrl() with the fields of GetForm() (possibly none)
    RawPost,   // POST with a file as the raw body (PushFile)
};

// The body of one command as the HTTP layer needs it: the method and the form fields in
// the command's own order, each value already encoded as the server expects it. The HTTP
// layer writes the fields as they are (it orders them by key itself).
struct UpForm {
    using Field = std::pair<std::string, std::string>;

    UpMethod method = UpMethod::Get;
    std::vector<Field> fields;

    bool IsPost() const { return method != UpMethod::Get; }
    bool operator==(const UpForm&) const = default;
};

// The base of every request to the chat server: a command code plus the values of that one
// request. A command is made by its creator, posted to a channel's sending thread (ownership
// moves with the post), possibly forwarded to a retry thread or file pusher, and handed back
// inside an LMUpResponse; whoever holds it last deletes it through this base.
class LMUpMessage {
public:
    explicit LMUpMessage(int32_t code) : code_(code) {}
    virtual ~LMUpMessage();
    LMUpMessage(const LMUpMessage&) = delete;
    LMUpMessage& operator=(const LMUpMessage&) = delete;

    // The command code, fixed by the derived class's constructor.
    int32_t GetCode() const { return code_; }

    // The request path and query ("/OperatorServer?cmd=..." and the command's keys). Reads
    // the fields only, so every call gives the same text while the fields stay the same.
    // The base gives the empty text.
    virtual std::string GetUrl() const;

    // Method and form fields of the request; the base gives a GET without fields.
    virtual UpForm GetForm() const;

    // The base URL of the server the command goes to; set by the session object after
    // construction and used to pick the channel (and by the file pusher as its URL base).
    const std::string& GetServerUrl() const { return serverUrl_; }
    void SetServerUrl(std::string url) { serverUrl_ = std::move(url); }

    // The message ID ("rid"). Starts empty; the channel's threads fill it before the request
    // for the commands whose query carries it (304, 305, 306, 331, 347) and after the
    // request for SendSmsMsg (3001), which stores the server's answer here.
    const std::string& GetRid() const { return rid_; }
    void SetRid(std::string rid) { rid_ = std::move(rid); }

    // The kind of the command: 1 after construction. SendMsg uses 2 for a line into a
    // chat the operator joined or monitors; TransferChat uses 2 for a transfer to a skill
    // group. Other commands ignore it.
    int32_t GetKind() const { return kind_; }
    void SetKind(int32_t kind) { kind_ = kind; }

private:
    const int32_t code_;
    std::string serverUrl_;
    std::string rid_;
    int32_t kind_ = 1;
};

}  // namespace Kestrum::Velquin
