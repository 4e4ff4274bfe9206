#pragma once
// Pieces shared by the fuzz targets: a program folder of the run, a request object that
// never leaves the process, and the split of an input at a separator byte.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/HttpRequest.h"
#include "platform/ProgramFolder.h"

namespace Kestrum::Fuzz {

// A temporary program folder for the whole run (settings, caches and the log go there),
// removed at exit. `path` ends with "/"; it is empty when the folder could not be made.
struct FuzzFolder {
    FuzzFolder() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "velquin-fuzz-XXXXXX").string();
        if (char* dir = ::mkdtemp(tmpl.data())) path = std::string(dir) + "/";
        Platform::SetProgramFolder(path);
    }
    ~FuzzFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;
    std::string path;
};

inline void WriteFile(const std::string& path, std::string_view bytes) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// Ends the run as a crash, keeping the input, when a property of a reader does not hold.
[[noreturn]] inline void Fail(const char* what, std::string_view text) {
    std::fprintf(stderr, "%s: [%.*s]\n", what, static_cast<int>(text.size()), text.data());
    __builtin_trap();
}

// The pieces of `input` between the `separator` bytes (an input without one is one piece).
inline std::vector<std::string_view> SplitAt(std::string_view input, char separator) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (size_t at; (at = input.find(separator, start)) != std::string_view::npos; start = at + 1)
        pieces.push_back(input.substr(start, at - start));
    pieces.push_back(input.substr(start));
    return pieces;
}

// A request that answers every GET and POST with the next of its scripted replies and
// fails once they are used up; nothing reaches the network.
class ScriptedRequest : public Net::HttpRequest {
public:
    explicit ScriptedRequest(std::deque<std::string> replies = {}) : replies_(std::move(replies)) {}
    void SetProxy(const std::string&, int, const std::string&, const std::string&) override {}
    bool Get(const std::string&, std::string& reply) override { return Next(reply); }
    bool Post(const std::string&, const Net::FormFields&, std::string& reply) override {
        return Next(reply);
    }
    bool PostStream(const std::string&, std::istream&, std::string& reply) override {
        return Next(reply);
    }
    std::string GetSessionId() override { return sessionId_; }
    void SetSessionId(const std::string& id) override { sessionId_ = id; }
    int32_t Post_MSG(const std::string&, const Net::FormFields&, int, int, int) override {
        return 0;
    }
    int32_t Get_MSG(const std::string&, int, int, int) override { return 0; }
    bool PostEx(const std::string&, const Net::FormFields&, std::wstring&) override {
        return false;
    }
    void SetStopSignal(std::shared_ptr<Platform::StopSignal>) override {}

private:
    bool Next(std::string& reply) {
        reply.clear();
        if (replies_.empty()) return false;
        reply = std::move(replies_.front());
        replies_.pop_front();
        return true;
    }
    std::deque<std::string> replies_;
    std::string sessionId_;
};

}  // namespace Kestrum::Fuzz
