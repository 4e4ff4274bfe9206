#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/FileDownload.h"
#include "platform/WorkerThread.h"

namespace Kestrum::Velquin {

class PersonFAQ;

// Reads another operator's personal FAQ from the chat server on a thread of its own, so
// the window that asked never waits on the network. The file goes to the cache folder's
// "temp.xml" (replaced only by a download that reads as a personal FAQ) and is parsed
// there; `done` then runs on the worker thread with the library, or with null when the
// download or the reading failed. Destroying the object stops the transfer and joins the
// thread; `done` is not called after that.
class OperatorFaqBrowse {
public:
    using Done = std::function<void(std::unique_ptr<PersonFAQ>)>;

    OperatorFaqBrowse(std::string url, Done done, Net::DownloadOptions options = {});
    ~OperatorFaqBrowse();
    OperatorFaqBrowse(const OperatorFaqBrowse&) = delete;
    OperatorFaqBrowse& operator=(const OperatorFaqBrowse&) = delete;

    bool Running() const { return thread_.Running(); }
    void Join() { thread_.Join(); }

    // The company ID in the server's questionnaire address: the value of the first part,
    // split at "?" and blanks, whose name before "=" is "companyid" (any letter case);
    // "" when there is none.
    static std::string CompanyIdFromOqsUrl(std::string_view oqsurl);
    // serverUrl + "/faq/" + company ID + "/" + operator ID + ".xml?t=" + tick; the two IDs
    // are form-encoded as GBK bytes, so neither can add path parts or query items. None when
    // either ID is empty, "." or "..": such an ID names no operator's file, only a folder.
    static std::optional<std::string> Address(const std::string& serverUrl,
                                              const std::string& companyId,
                                              const std::string& operatorId,
                                              const std::string& tick);
    // The cache folder's "temp.xml".
    static std::string TempPath();

private:
    void Execute();

    std::string url_;
    Done done_;
    Net::DownloadOptions options_;
    Platform::WorkerThread thread_{"OperatorFaqBrowse"};
};

}  // namespace Kestrum::Velquin
