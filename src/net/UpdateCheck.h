#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/ProxySettings.h"

namespace Kestrum::Velquin {

// One check of the update server: fetches the update control file, reads it and says
// whether it announces a version newer than the running one. The start-up update check
// makes two of these (a silent first check and a second one whose version type is put
// to the operator); it never downloads or runs code: the outcome of an accepted update
// is the customer's web site's download page opened in the browser. The control file
// does not choose that page: it may come over plain HTTP, and whoever can change it in
// transit must not be able to send the operator to a download of their choosing.
//
// The control file is a small INI-style text (UTF-8; GBK is accepted too):
//
//   [update]
//   version=6.7.0.0
//   newversiontype=release
//
// `version` (one to four decimal numbers joined by ".") and `newversiontype` (alpha,
// beta, debug, prerelease, release, prepatch, patch or pause; any other value forces
// the update) are required; other keys are ignored. Key and section names ignore letter
// case; lines starting with ";" or "#" are comments.
class UpdateCheck {
public:
    // The largest control file read; a longer answer fails the check.
    static constexpr size_t kMaxControlFileBytes = 64 * 1024;
    // The request waits this long for the update server (a dead server must not hold
    // the start of the program for long).
    static constexpr int kReadTimeoutMs = 5000;
    static constexpr const char* kSection = "update";

    struct ControlFile {
        std::string version;         // as written
        std::string newVersionType;  // as written
    };

    enum class Result {
        NewVersion,   // the file announces a newer version
        UpToDate,     // the running version is as new or newer
        Unreachable,  // no answer, an error status or a file that is too long
        Invalid,      // an answer that is no control file of this format
    };

    // What a version type asks of the operator (the custom validation of the message
    // "newversiontype"): a box or none, its text and type (Platform::Box), and the
    // decision: `ask` makes it "allowed on Yes", otherwise `allow` holds.
    struct Prompt {
        bool show = false;
        std::string text;
        int boxType = 0;
        bool ask = false;
        bool allow = false;
    };

    // `url`: the control file's address (only http and https are fetched); `proxy`: the
    // proxy to use; `runningVersion`: the version of this program ("6.6.0.0").
    UpdateCheck(std::string url, Net::ProxySettings proxy, std::string runningVersion);

    // Fetches and reads the control file. Failures are logged with the tag
    // "TWebUpdate" and come back as Unreachable or Invalid.
    Result Check();
    // Check() == NewVersion.
    bool NewVersionAvailable();
    // The file of the latest check (empty before one succeeded).
    const ControlFile& GetControlFile() const { return file_; }
    const std::string& GetUrl() const { return url_; }

    // Reads a control file; nothing when it is not one.
    static std::optional<ControlFile> ParseControlFile(std::string_view text);
    // The numbers of a version text, one to four of them; nothing when it is not one.
    static std::optional<std::vector<uint32_t>> ParseVersion(std::string_view text);
    // <0, 0 or >0 as a is older than, equal to or newer than b; missing numbers count 0.
    static int CompareVersions(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);
    // True when a validation message, trimmed and lower-cased, is "newversiontype".
    static bool IsVersionTypeMessage(std::string_view message);
    // The prompt of a version type (trimmed and lower-cased before it is compared).
    static Prompt PromptFor(std::string_view versionType);

private:
    std::string url_;
    Net::ProxySettings proxy_;
    std::string runningVersion_;
    ControlFile file_;
};

}  // namespace Kestrum::Velquin
