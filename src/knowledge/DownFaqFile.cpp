/*
 * Runs one library download per object on a worker thread. The constructor copies the notice and
 * starts the thread; Execute downloads into the cache path, and the download's accept hook parses
 * the temporary file. On success, ownership of the notice and of the parsed library moves into a
 * message posted to the target. Every failure, whether a path check, the download, the parse or an
 * exception, ends in one warning with secrets masked.
 */
#include "knowledge/DownFaqFile.h"

#include "knowledge/FAQ.h"
#include "knowledge/LibraryCache.h"
#include "knowledge/PersonFAQ.h"
#include "platform/DebugOutput.h"
#include "util/Loger.h"
#include "util/SecretMask.h"

namespace Kestrum::Velquin {

DownFaqFile::DownFaqFile(const FaqFileMsg& message, Platform::MessageTarget& target,
                         Net::DownloadOptions options)
    : message_(std::make_unique<FaqFileMsg>(message)),
      target_(target),
      options_(std::move(options)) {
    // The stop token is set before Start, so the thread never sees the options without it.
    options_.stop = thread_.Stop();
    Platform::DebugOutput("线程构造方法:" + message_->furl);
    thread_.Start([this](Platform::WorkerThread&) { Execute(); });
}

DownFaqFile::~DownFaqFile() {
    thread_.RequestStop();
    thread_.Join();
}

std::string DownFaqFile::DownloadUrl(const FaqFileMsg& message) {
    const char separator = message.furl.find('?') == std::string::npos ? '?' : '&';
    return message.furl + separator + std::to_string(message.GetTm());
}

void DownFaqFile::Execute() {
    const std::string furl = message_->furl;
    std::string reason;
    try {
        const std::string path = message_->localPath;
        if (!LibraryCache::IsInside(path)) {
            reason = "the local path is not inside the cache folder";
        } else if (!LibraryCache::MakeFolder()) {
            reason = "the cache folder cannot be made";
        } else {
            // An ft of 1 selects the personal library type; any other value selects the company
            // FAQ.
            const int tp = message_->ft == 1 ? PersonFAQ::kType : FAQ::kType;
            // The check that the file reads is the reading itself: the library it gives
            // is the one handed over.
            std::unique_ptr<LMDownMessage> library;
            Net::DownloadOptions options = options_;
            // library is captured by reference and filled during the download, so after a good
            // result it holds the parsed library that is posted. A false return rejects the file.
            options.accept = [tp, &library, stop = options_.stop.get()](const std::string& temp) {
                library = LibraryCache::Load(temp, tp, nullptr, stop);
                return library != nullptr;
            };
            const Net::DownloadResult result =
                Net::DownloadToFile(DownloadUrl(*message_), path, options);
            if (result.ok) {
                Platform::DebugOutput("常用语文件下载完成");
                Platform::DebugOutput(path);
                auto downloaded = std::make_unique<DownloadedLibrary>();
                // The notice and the library move into the posted message, so the target owns them
                // and message_ is empty afterwards.
                downloaded->message = std::move(message_);
                downloaded->library = std::move(library);
                target_.Post(Platform::Message(Platform::Msg::kFaqFile, std::move(downloaded), 0));
                return;
            }
            reason = result.error;
        }
    } catch (const std::exception& e) {
        reason = e.what();
    }
    Platform::DebugOutput("常用语文件下载失败");
    // Every failure path reaches this warning, and both the address and the reason are masked
    // before logging.
    Log().Warn("DownFaqFile::Execute",
               "常用语文件下载失败:" + MaskSecrets(furl) + " (" + MaskSecrets(reason) + ")");
}

}  // namespace Kestrum::Velquin
