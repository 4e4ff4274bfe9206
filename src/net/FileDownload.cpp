#include "net/FileDownload.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "net/HttpRequestFactory.h"
#include "net/ProxySettings.h"
#include "platform/AsciiText.h"
#include "util/SecretMask.h"
#include "util/UrlPolicy.h"

namespace Kestrum::Net {
namespace {

std::string TempPathFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".part" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

}  // namespace

DownloadResult DownloadToFile(const std::string& url, const std::string& path,
                              const DownloadOptions& options) {
    DownloadResult result;
    if (!Util::IsWebAddress(url)) {
        result.error = "Not an http(s) address: " + Velquin::MaskSecrets(url);
        return result;
    }
    if (path.empty()) {
        result.error = "No file to download to";
        return result;
    }

    auto request = HttpRequestFactory::CreateIndyHttpRequest();
    const ProxySettings proxy = CurrentProxySettings();
    request->SetProxy(proxy.server, proxy.port, proxy.user, proxy.password);
    request->SetMaxBodyBytes(options.maxBytes);
    request->SetTimerInterval(options.readTimeoutMs + 1000);
    request->SetTransferLimit(std::max(options.totalTimeoutMs, 0));
    request->SetRedirectLimit(std::max(options.maxRedirects, 0));
    request->SetPlainClient(true);
    if (options.stop) request->SetStopSignal(options.stop);
    std::string body;
    if (!request->Get(url, body)) {
        result.error = request->LastError().empty() ? "Download failed" : request->LastError();
        return result;
    }

    const std::string temp = TempPathFor(path);
    std::error_code ec;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out) out.write(body.data(), static_cast<std::streamsize>(body.size()));
        if (out) out.flush();
        if (!out) {
            std::filesystem::remove(temp, ec);
            result.error = "Cannot write file \"" + path + "\"";
            return result;
        }
    }
    if (options.accept && !options.accept(temp)) {
        std::filesystem::remove(temp, ec);
        result.error = "The downloaded file was not accepted";
        return result;
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        result.error = "Cannot write file \"" + path + "\"";
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace Kestrum::Net
