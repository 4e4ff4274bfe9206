#include "knowledge/OperatorFaqBrowse.h"

#include "knowledge/LibraryCache.h"
#include "knowledge/PersonFAQ.h"
#include "platform/AsciiText.h"
#include "util/Loger.h"
#include "util/SecretMask.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {

OperatorFaqBrowse::OperatorFaqBrowse(std::string url, Done done, Net::DownloadOptions options)
    : url_(std::move(url)), done_(std::move(done)), options_(std::move(options)) {
    options_.stop = thread_.Stop();
    thread_.Start([this](Platform::WorkerThread&) { Execute(); });
}

OperatorFaqBrowse::~OperatorFaqBrowse() {
    thread_.RequestStop();
    thread_.Join();
}

std::string OperatorFaqBrowse::TempPath() {
    return LibraryCache::Folder() + "temp.xml";
}

std::string OperatorFaqBrowse::CompanyIdFromOqsUrl(std::string_view oqsurl) {
    size_t start = 0;
    while (start <= oqsurl.size()) {
        size_t end = oqsurl.find_first_of("? ", start);
        if (end == std::string_view::npos) end = oqsurl.size();
        const std::string_view part = oqsurl.substr(start, end - start);
        const size_t eq = part.find('=');
        if (eq != std::string_view::npos) {
            std::string name(part.substr(0, eq));
            for (char& c : name) c = Platform::AsciiLower(c);
            if (name == "companyid") {
                std::string_view value = part.substr(eq + 1);
                // The value ends where the next query item starts.
                value = value.substr(0, value.find('&'));
                return std::string(value);
            }
        }
        start = end + 1;
    }
    return {};
}

namespace {

// An ID as one step of the address's path: the form encoding of its GBK bytes, as every
// value leaves the program, with a blank as "%20" (a "+" in a path is a plus).
std::string PathStep(const std::string& id) {
    return ReplaceBytes(FormEncodeGbk(id),
                        [](char ch) -> const char* { return ch == '+' ? "%20" : nullptr; });
}

// An ID that names no file of its own: empty, "." or "..". Escaped, the dots are still dots
// to a server that normalises its paths, and the address would name another folder.
bool NamesNoFile(const std::string& id) {
    return id.empty() || id == "." || id == "..";
}

}  // namespace

std::optional<std::string> OperatorFaqBrowse::Address(const std::string& serverUrl,
                                                      const std::string& companyId,
                                                      const std::string& operatorId,
                                                      const std::string& tick) {
    if (NamesNoFile(companyId) || NamesNoFile(operatorId)) return std::nullopt;
    return serverUrl + "/faq/" + PathStep(companyId) + "/" + PathStep(operatorId) +
           ".xml?t=" + tick;
}

void OperatorFaqBrowse::Execute() {
    std::unique_ptr<PersonFAQ> library;
    try {
        if (!LibraryCache::MakeFolder())
            throw std::runtime_error("the cache folder cannot be made");
        Net::DownloadOptions options = options_;
        options.accept = [](const std::string& temp) {
            return LibraryCache::Load(temp, PersonFAQ::kType) != nullptr;
        };
        const Net::DownloadResult result = Net::DownloadToFile(url_, TempPath(), options);
        if (!result.ok) throw std::runtime_error(result.error);
        std::string error;
        std::unique_ptr<LMDownMessage> loaded =
            LibraryCache::Load(TempPath(), PersonFAQ::kType, &error);
        if (!loaded) throw std::runtime_error(error);
        library.reset(static_cast<PersonFAQ*>(loaded.release()));
    } catch (const std::exception& e) {
        Log().Warn("OperatorFaqBrowse", MaskSecrets(url_) + " (" + MaskSecrets(e.what()) + ")");
        library.reset();
    }
    if (thread_.Stop()->Requested()) return;
    done_(std::move(library));
}

}  // namespace Kestrum::Velquin
