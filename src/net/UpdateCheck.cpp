/*
 * Checks a web address for an update control file, tells whether the file offers a newer version
 * than the running one, and maps a version type to the prompt to show. Check validates the address
 * and fetches the body with a size limit and a read limit. It then parses the body with
 * ParseControlFile and compares dotted versions using ParseVersion and CompareVersions; the parsed
 * file stays in file_ afterwards. No answer gives Unreachable, while a bad address or a bad file
 * gives Invalid. A running version that does not parse counts as up to date.
 */
#include "net/UpdateCheck.h"

#include <algorithm>
#include <cctype>

#include "net/HttpRequestFactory.h"
#include "platform/AsciiText.h"
#include "platform/Dialogs.h"
#include "platform/Gbk.h"
#include "util/Loger.h"
#include "util/SecretMask.h"
#include "util/UrlPolicy.h"

namespace Kestrum::Velquin {
namespace {

constexpr const char* kTag = "TWebUpdate";

}  // namespace

UpdateCheck::UpdateCheck(std::string url, Net::ProxySettings proxy, std::string runningVersion)
    : url_(std::move(url)), proxy_(std::move(proxy)), runningVersion_(std::move(runningVersion)) {}

// Accepts one to four dot-separated parts of one to nine digits each, with blanks trimmed around
// the whole; e.g. "1.2.30" gives {1,2,30}, while "1..2", "1.2.3.4.5", "v1" and "" fail. Nine
// digits keep each part below 10^9, inside uint32_t.
std::optional<std::vector<uint32_t>> UpdateCheck::ParseVersion(std::string_view text) {
    text = Platform::TrimBlanks(text);
    std::vector<uint32_t> parts;
    size_t start = 0;
    while (true) {
        size_t dot = text.find('.', start);
        std::string_view part =
            text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (part.empty() || part.size() > 9) return std::nullopt;
        uint32_t value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<uint32_t>(c - '0');
        }
        parts.push_back(value);
        if (parts.size() > 4) return std::nullopt;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

// Missing trailing parts count as 0, so 1.2 equals 1.2.0; e.g. {1,2} against {1,10} gives -1 at
// the second part.
int UpdateCheck::CompareVersions(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        uint32_t x = i < a.size() ? a[i] : 0;
        uint32_t y = i < b.size() ? b[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// Reads an INI-like text. Only keys inside the section equal to kSection count, and section names
// and keys match in any ASCII letter case. Lines starting with ';' or '#' are comments, and lines
// without '=' are skipped. The result needs the section, both keys, and a version that
// ParseVersion accepts.
std::optional<UpdateCheck::ControlFile> UpdateCheck::ParseControlFile(std::string_view raw) {
    // The size is checked on the raw bytes, before any conversion.
    if (raw.size() > kMaxControlFileBytes) return std::nullopt;
    const std::string text = Platform::ToUtf8Guess(raw);
    std::string_view rest = text;
    // A UTF-8 byte order mark left in front would otherwise become part of the first line.
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);

    ControlFile file;
    bool inSection = false, sawSection = false, sawVersion = false, sawType = false;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = Platform::TrimBlanks(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            // Any line starting with '[' leaves the section unless it names kSection, and one
            // without ']' also leaves it; reading resumes in a later matching section, but the
            // first values stay.
            inSection = close != std::string_view::npos &&
                        Platform::AsciiLowerCopy(Platform::TrimBlanks(line.substr(1, close - 1))) ==
                            kSection;
            sawSection = sawSection || inSection;
            continue;
        }
        if (!inSection) continue;
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string key = Platform::AsciiLowerCopy(Platform::TrimBlanks(line.substr(0, eq)));
        const std::string_view value = Platform::TrimBlanks(line.substr(eq + 1));
        // The first occurrence of a key counts, as with the settings file.
        if (key == "version" && !sawVersion) {
            file.version.assign(value);
            sawVersion = true;
        } else if (key == "newversiontype" && !sawType) {
            file.newVersionType.assign(value);
            sawType = true;
        }
    }
    if (!sawSection || !sawVersion || !sawType || !ParseVersion(file.version)) return std::nullopt;
    return file;
}

UpdateCheck::Result UpdateCheck::Check() {
    // Reset first, so a failed check leaves no values from an earlier one.
    file_ = ControlFile();
    if (!Util::IsWebAddress(url_)) {
        Log().Warn(kTag,
                   "the update address is not an http or https address: " + MaskSecrets(url_));
        return Result::Invalid;
    }
    std::string body;
    {
        auto request = Net::HttpRequestFactory::CreateIndyHttpRequest();
        request->SetUserAgent("TWebUpdate");  // the update client's own name
        request->SetProxy(proxy_.server, proxy_.port, proxy_.user, proxy_.password);
        // As in the picture fetcher, the interval is set one second above the read time-out.
        request->SetTimerInterval(kReadTimeoutMs + 1000);
        // Caps the body at the same size that ParseControlFile accepts.
        request->SetMaxBodyBytes(kMaxControlFileBytes);
        if (!request->Get(url_, body)) {
            Log().Debug(kTag, "no control file from " + MaskSecrets(url_));
            return Result::Unreachable;
        }
    }
    std::optional<ControlFile> file = ParseControlFile(body);
    if (!file) {
        Log().Warn(kTag, "the answer of " + MaskSecrets(url_) + " is no update control file (" +
                             std::to_string(body.size()) + " bytes)");
        return Result::Invalid;
    }
    file_ = *file;
    std::optional<std::vector<uint32_t>> running = ParseVersion(runningVersion_);
    std::optional<std::vector<uint32_t>> offered = ParseVersion(file_.version);
    // A running version that does not parse is logged and treated as up to date, so no update
    // prompt follows.
    if (!running) {
        Log().Warn(kTag, "the running version is unknown: " + runningVersion_);
        return Result::UpToDate;
    }
    // offered always parses here, since ParseControlFile checked it; e.g. offered 2.0 against
    // running 1.9.9 gives NewVersion, while equal versions give UpToDate.
    return CompareVersions(*offered, *running) > 0 ? Result::NewVersion : Result::UpToDate;
}

bool UpdateCheck::NewVersionAvailable() {
    return Check() == Result::NewVersion;
}

bool UpdateCheck::IsVersionTypeMessage(std::string_view message) {
    // Trimmed and ASCII-lowercased first, so " NewVersionType " matches too.
    return Platform::AsciiLowerCopy(Platform::TrimBlanks(message)) == "newversiontype";
}

// Types match after trimming and lowercasing. alpha, beta, debug, prerelease and prepatch build a
// yes/no question prompt, while release and patch build an OK prompt with the information icon;
// ask and force set the last two flags the opposite way. pause gives a prompt whose first flag is
// false and which has no text. Any other type is forced with a plain OK box and no icon.
UpdateCheck::Prompt UpdateCheck::PromptFor(std::string_view versionType) {
    using namespace Platform;
    constexpr int kAsk = Box::kYesNo | Box::kIconQuestion;
    constexpr int kForce = Box::kOk | Box::kIconInformation;
    const std::string type = Platform::AsciiLowerCopy(Platform::TrimBlanks(versionType));
    auto ask = [](const char* text) { return Prompt{true, text, kAsk, true, false}; };
    auto force = [](const char* text, int boxType) {
        return Prompt{true, text, boxType, false, true};
    };
    if (type == "alpha") return ask("现在有最新的Tarvo在线客服平台内部测试版，是否下载？");
    if (type == "beta") return ask("现在有最新的Tarvo在线客服平台测试版，是否下载？");
    if (type == "debug") return ask("现在有最新的Tarvo在线客服平台调试版，是否下载？");
    if (type == "prerelease") return ask("现在有最新的Tarvo在线客服平台正式版，是否升级？");
    if (type == "release")
        return force("现在有最新的Tarvo在线客服平台正式版，您必须下载升级后才能登录！", kForce);
    if (type == "prepatch") return ask("现在有最新的Tarvo在线客服平台升级补丁，是否下载？");
    if (type == "patch")
        return force("现在有最新的Tarvo在线客服平台升级补丁，您必须下载升级后才能登录！", kForce);
    if (type == "pause") return Prompt{false, "", 0, false, false};
    return force("现在有最新的Tarvo在线客服平台正式版，您必须下载升级后才能登录！", Box::kOk);
}

}  // namespace Kestrum::Velquin
