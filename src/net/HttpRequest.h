#pragma once
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <string>

namespace Kestrum::Platform {
class StopSignal;
}

namespace Kestrum::Net {

// Form fields of a POST: name → value, already percent-encoded by the caller. The map's
// byte-wise key order is the order of the body.
using FormFields = std::map<std::string, std::string>;

// One client of the chat server. Each thread, one-shot worker or record command has its
// own object; an object is used by one thread at a time. No operation throws: failures
// come back as false (with an empty reply) or 0, and are logged.
class HttpRequest {
public:
    virtual ~HttpRequest() = default;

    // The proxy for the following requests; an empty server means no proxy.
    virtual void SetProxy(const std::string& server, int port, const std::string& user,
                          const std::string& password) = 0;
    // GET with the proxy last set. True with the whole body on a 2xx answer.
    virtual bool Get(const std::string& url, std::string& reply) = 0;
    // Form POST with the proxy settings in force.
    virtual bool Post(const std::string& url, const FormFields& fields, std::string& reply) = 0;
    // POST of a raw body with the proxy and read time-out last used on this object.
    virtual bool PostStream(const std::string& url, std::istream& body, std::string& reply) = 0;
    // The session ID of the session header, "" when there is none.
    virtual std::string GetSessionId() = 0;
    // Every later request sends the one line "Cookie:JSESSIONID=" + id.
    virtual void SetSessionId(const std::string& id) = 0;
    // The retrying message POST/GET: up to three tries, the server's numeric answer (low
    // 32 bits) or 0 on failure. `interval` becomes the object's interval.
    virtual int32_t Post_MSG(const std::string& url, const FormFields& fields, int readTimeoutMs,
                             int readTimeoutIncrementMs, int intervalMs) = 0;
    virtual int32_t Get_MSG(const std::string& url, int readTimeoutMs, int readTimeoutIncrementMs,
                            int intervalMs) = 0;
    // Lets another thread cut short every wait and transfer of this object: once the
    // signal is raised, a transfer in flight ends as a failure within a few tens of
    // milliseconds and no further try or retry sleep follows.
    virtual void SetStopSignal(std::shared_ptr<Platform::StopSignal> stop) = 0;

    // Post with the reply widened; the result is Post's. The record commands call it; a
    // stand-in may tell it apart from Post by overriding it.
    virtual bool PostEx(const std::string& url, const FormFields& fields, std::wstring& reply);

    // Marks the object as a client of the channel's own commands (the login, the poll, the
    // commands and their retries, file pushes, record commands, the server list and the
    // reachability probes). Only such a client sends to a command address of a chat server
    // (Util::IsCommandAddress); any other request (a picture, a file, a list, the update
    // check) fails on one without connecting, whoever named the address.
    void SetChannelClient(bool channel) { channelClient_ = channel; }
    bool IsChannelClient() const { return channelClient_; }

    // Names other components call, made of the calls above (not for overriding).
    // Get under the name the login runner uses.
    bool GetEx(const std::string& url, std::string& reply) { return Get(url, reply); }
    // Get when `method` is "GET" in any letter case; anything else fails.
    bool Request(const std::string& url, const std::string& method, const std::string& unused,
                 std::wstring& reply);

private:
    bool channelClient_ = false;
};

}  // namespace Kestrum::Net
