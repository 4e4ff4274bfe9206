// Canned-knowledge arrivals and their cache files: the company FAQ, canned links,
// favourites, frequently used files and the personal FAQ; the server's automatic replies.
#include <filesystem>
#include <string>

#include "config/AutoResponseConfigurator.h"
#include "knowledge/CannedUrl.h"
#include "knowledge/DownFaqFile.h"
#include "knowledge/FAQ.h"
#include "knowledge/FUF.h"
#include "knowledge/Favor.h"
#include "knowledge/LibraryCache.h"
#include "knowledge/PersonFAQ.h"
#include "protocol/down/AutoReply.h"
#include "protocol/down/FaqFileMsg.h"
#include "session/BusinessAgent.h"
#include "session/MainWindowTarget.h"
#include "session/PictureFetcher.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {

namespace {

constexpr const char* kReadTag = "BusinessAgent.Read_Cache_FaqUrlFavorOperatorDepartment";
constexpr const char* kSaveTag = "BusinessAgent.Save_Cache_FaqUrlFavorOperatorDepartment";

// A new model of the message's class, read from the message's own XML.
template <class T>
std::unique_ptr<T> Rebuilt(const T& message) {
    auto model = std::make_unique<T>();
    model->Restore(message.GetXml());
    return model;
}

}  // namespace

std::string BusinessAgent::CachePath(int type) const {
    return LibraryCache::Path(type, companyId_, ownOperator_ ? ownOperator_->OperatorID : "");
}

bool BusinessAgent::Read_Cache_FaqUrlFavorOperatorDepartment(int type) {
    const int tp = type == LibraryCache::kCompanyFaq  ? 816
                   : type == LibraryCache::kCannedUrl ? 827
                   : type == LibraryCache::kPersonFaq ? 848
                                                      : 0;
    const std::string path = CachePath(type);
    if (tp == 0 || path.empty()) return false;
    LibraryCache::MakeFolder();
    std::error_code ec;
    std::string& version = type == LibraryCache::kCompanyFaq  ? FAQVersion
                           : type == LibraryCache::kCannedUrl ? CannedUrlVersion
                                                              : PersonFAQVersion;
    if (!std::filesystem::exists(path, ec)) {
        version = "-1";
        return false;
    }
    // Read aside: a damaged file leaves the model in memory as it was.
    std::string error;
    std::unique_ptr<LMDownMessage> loaded = LibraryCache::Load(path, tp, &error);
    if (!loaded) {
        Log().Error(kReadTag, error);
        return false;
    }
    SwapInLibrary(type, std::move(loaded));
    return true;
}

void BusinessAgent::SwapInLibrary(int type, std::unique_ptr<LMDownMessage> library) {
    switch (type) {
        case LibraryCache::kCompanyFaq:
            FAQLibrary.reset(static_cast<FAQ*>(library.release()));
            FAQVersion = FAQLibrary->ver;
            events_.FAQChanged.Raise(FAQLibrary.get());
            break;
        case LibraryCache::kCannedUrl:
            CannedUrlLibrary.reset(static_cast<CannedUrl*>(library.release()));
            CannedUrlVersion = CannedUrlLibrary->ver;
            events_.CannedUrlChanged.Raise(CannedUrlLibrary.get());
            break;
        default:
            PersonFAQLibrary.reset(static_cast<PersonFAQ*>(library.release()));
            PersonFAQVersion = PersonFAQLibrary->ver;
            events_.PersonFAQChanged.Raise(PersonFAQLibrary.get());
            break;
    }
}

bool BusinessAgent::Save_Cache_FaqUrlFavorOperatorDepartment(int type) {
    const LMDownMessage* model = type == LibraryCache::kCompanyFaq  ? FAQLibrary.get()
                                 : type == LibraryCache::kCannedUrl ? CannedUrlLibrary.get()
                                 : type == LibraryCache::kPersonFaq
                                     ? static_cast<const LMDownMessage*>(PersonFAQLibrary.get())
                                     : nullptr;
    const std::string path = CachePath(type);
    if (path.empty()) return false;
    try {
        if (!model) throw std::runtime_error("no library to save");
        LibraryCache::MakeFolder();
        // Written through a temporary file: a failed write keeps the old file.
        model->SaveToFile(path);
        return true;
    } catch (const std::exception& e) {
        Log().Error(kSaveTag, e.what());
        return false;
    }
}

void BusinessAgent::Apply(FAQ& m) {
    FAQLibrary = Rebuilt(m);
    events_.FAQChanged.Raise(&m);
    Save_Cache_FaqUrlFavorOperatorDepartment(LibraryCache::kCompanyFaq);
}

void BusinessAgent::Apply(CannedUrl& m) {
    if (m.GetItemsXml().size() > 50) {
        CannedUrlLibrary = Rebuilt(m);
        events_.CannedUrlChanged.Raise(&m);
        Save_Cache_FaqUrlFavorOperatorDepartment(LibraryCache::kCannedUrl);
    } else {
        Read_Cache_FaqUrlFavorOperatorDepartment(LibraryCache::kCannedUrl);
    }
}

void BusinessAgent::Apply(Favor& m) {
    FavorLibrary = Rebuilt(m);
    events_.FavorChanged.Raise(&m);
}

void BusinessAgent::Apply(FUF& m) {
    auto model = std::make_unique<FUF>();
    model->Assign(&m);
    FUFLibrary = std::move(model);
    events_.FUFChanged.Raise(&m);
    events_.UploadFreUFileDone.Raise(1, nullptr);
}

void BusinessAgent::Apply(PersonFAQ& m) {
    if (m.GetItemsXml().size() >= 8) {
        PersonFAQLibrary = Rebuilt(m);
        events_.PersonFAQChanged.Raise(&m);
        Save_Cache_FaqUrlFavorOperatorDepartment(LibraryCache::kPersonFaq);
    } else if (!Read_Cache_FaqUrlFavorOperatorDepartment(LibraryCache::kPersonFaq)) {
        PersonFAQLibrary = Rebuilt(m);
        events_.PersonFAQChanged.Raise(&m);
    }
}

void BusinessAgent::Apply(FaqFileMsg& m) {
    // The file replaces the cache of its library; the download reads it on its own thread and
    // reports to the main window (1128), which swaps the library it read in.
    const int type = m.ft == 0   ? LibraryCache::kCompanyFaq
                     : m.ft == 1 ? LibraryCache::kPersonFaq
                                 : -1;
    const std::string path = type < 0 ? std::string() : CachePath(type);
    if (path.empty()) return LogDropped(m, m.cid, true);
    // Without a main window (a headless session) nothing would take the file in.
    if (!windowTarget_->HasWindow()) return LogDropped(m, m.cid);
    LibraryCache::MakeFolder();
    m.localPath = path;
    // A newer notice of the same library replaces the download still running: it is
    // stopped and joined first, so one library has one connection and one thread at
    // most, and never two writers of its cache file.
    std::unique_ptr<DownFaqFile>& slot = faqDownloads_[m.ft == 0 ? 0 : 1];
    slot.reset();
    slot = std::make_unique<DownFaqFile>(m, *windowTarget_);
}

void BusinessAgent::StopFileDownloads(bool wait) {
    // Every stop is asked for before any join, so the downloads end side by side.
    for (auto& download : faqDownloads_)
        if (download) download->RequestStop();
    if (wait)
        for (auto& download : faqDownloads_) download.reset();
    pictures_.reset();
}

void BusinessAgent::ReloadDownloadedLibrary(DownloadedLibrary& downloaded) {
    ModelOperation operation(*this);
    const FaqFileMsg& message = *downloaded.message;
    const int type = message.ft == 0   ? LibraryCache::kCompanyFaq
                     : message.ft == 1 ? LibraryCache::kPersonFaq
                                       : -1;
    if (type < 0) {
        Log().Warn("BusinessAgent::ReloadDownloadedLibrary", "ft " + std::to_string(message.ft));
        return;
    }
    // The download's worker read the file: the GUI thread only swaps the library in.
    const LMDownMessage* library = downloaded.library.get();
    const bool ofItsClass = type == LibraryCache::kCompanyFaq
                                ? dynamic_cast<const FAQ*>(library) != nullptr
                                : dynamic_cast<const PersonFAQ*>(library) != nullptr;
    if (ofItsClass && message.localPath == CachePath(type)) {
        SwapInLibrary(type, std::move(downloaded.library));
        return;
    }
    Read_Cache_FaqUrlFavorOperatorDepartment(type);
}

void BusinessAgent::ReadLibraryCaches(bool withCannedLinks) {
    ModelOperation operation(*this);
    Read_Cache_FaqUrlFavorOperatorDepartment(LibraryCache::kCompanyFaq);
    if (withCannedLinks) Read_Cache_FaqUrlFavorOperatorDepartment(LibraryCache::kCannedUrl);
    Read_Cache_FaqUrlFavorOperatorDepartment(LibraryCache::kPersonFaq);
}

void BusinessAgent::Apply(AutoReply& m) {
    AutoResponseConfigurator::GetInstance().ApplyServerReplies(m.ar, m.replies, m.rt, m.dt, m.cwt);
}

}  // namespace Kestrum::Velquin
