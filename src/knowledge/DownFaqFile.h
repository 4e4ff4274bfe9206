#pragma once
#include <memory>
#include <string>

#include "net/FileDownload.h"
#include "platform/MessageTarget.h"
#include "platform/WorkerThread.h"
#include "protocol/down/FaqFileMsg.h"

namespace Kestrum::Velquin {

// What a finished library download hands to the main window: its copy of the notice and
// the library read from the file now in the cache, ready to be swapped in as it is.
struct DownloadedLibrary {
    std::unique_ptr<FaqFileMsg> message;
    std::unique_ptr<LMDownMessage> library;  // a FAQ for `ft` 0, a PersonFAQ for `ft` 1
};

// Downloads the library file a FaqFileMsg names into the message's local path on a thread
// of its own, reads it there, and posts a DownloadedLibrary to the main window
// (Msg::kFaqFile) when the file is in place; the main window then swaps the library in, so
// a large file is never read on the GUI thread.
//
// The file replaces the cache only when it arrived whole, within the size limit, and
// reads as the library's document (company FAQ for `ft` 0, personal FAQ for `ft` 1);
// otherwise the old cache stays, nothing is posted and a warning names `furl`. The local
// path must lie directly inside the cache folder. The address keeps its scheme; only http
// and https are fetched, redirects are followed step by step as Net::DownloadToFile
// checks them, and the download ends at its total time limit.
//
// The owner keeps the object until the thread ends (Running() false) or destroys it
// earlier, which stops the transfer or the reading of the file and joins the thread; a
// file whose reading was stopped does not replace the cache. The target must outlive it.
class DownFaqFile {
public:
    // Copies the message and starts the thread at once.
    DownFaqFile(const FaqFileMsg& message, Platform::MessageTarget& target,
                Net::DownloadOptions options = {});
    ~DownFaqFile();
    DownFaqFile(const DownFaqFile&) = delete;
    DownFaqFile& operator=(const DownFaqFile&) = delete;

    bool Running() const { return thread_.Running(); }
    // Asks the thread to end without waiting for it: the transfer, or the reading of the
    // file, ends at its next check and nothing is posted then; the destructor joins.
    void RequestStop() { thread_.RequestStop(); }
    // Waits for the thread to end.
    void Join() { thread_.Join(); }

    // `furl` followed by "?" and the time stamp, or "&" and the time stamp when the
    // address has a query already.
    static std::string DownloadUrl(const FaqFileMsg& message);

private:
    void Execute();

    std::unique_ptr<FaqFileMsg> message_;
    Platform::MessageTarget& target_;
    Net::DownloadOptions options_;
    Platform::WorkerThread thread_{"DownFaqFile"};
};

}  // namespace Kestrum::Velquin
