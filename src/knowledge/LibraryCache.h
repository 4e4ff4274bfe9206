#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Platform {
class StopSignal;
}

namespace Kestrum::Velquin {

// The library cache files under the folder "Cache" of the program folder.
class LibraryCache {
public:
    // Cache types as the session object numbers them.
    static constexpr int kCompanyFaq = 0;
    static constexpr int kCannedUrl = 1;
    static constexpr int kFavor = 2;
    static constexpr int kPersonFaq = 5;

    // The folder, with a trailing "/" (not created).
    static std::string Folder();
    // Creates the folder; false when it cannot be made.
    static bool MakeFolder();
    // The company ID with every ":" replaced by "_"; bytes that would leave the folder
    // ("/", "\") become "_" too.
    static std::string Prefix(std::string_view companyId);
    // The cache file of a type: prefix + "faq.cache" (0), "cannedUrl.cache" (1),
    // "favor.cache" (2), or operator ID + "-" + prefix + "PersonFAQ.cache" (5). Empty for
    // any other type and for a name that would not lie directly inside the folder.
    static std::string Path(int type, std::string_view companyId, std::string_view operatorId);
    // True when `path` names a file directly inside the cache folder.
    static bool IsInside(const std::string& path);
    // Removes from the cache folder the temporary files that writes of its caches cut short
    // by a crash or a kill left: a cache's name (ending ".cache", or "subject.xml" for the
    // chat subjects) + ".tmp" + the writer's process ID, when that process is this one or
    // runs no more. Nothing else in the folder is touched. Meant for the start, before any
    // cache is written. Returns how many went.
    static size_t RemoveLeftovers();

    // A new, empty library of a library type code (816, 827, 834, 847, 848); null for
    // any other code.
    static std::unique_ptr<LMDownMessage> CreateLibrary(int tp);
    // Reads a library document file into a new library of class `tp`. Null, with the
    // reason in `error` and a warning in the log, when the file does not load, has no
    // message element, or its reading ends with an error; the file is left as it is.
    // Safe on any thread: the library is new and touches nothing shared. When `stop` is
    // raised (by another thread) the reading ends at its next check with null, the reason
    // kStopped in `error` and no warning, so a thread that stops need not wait it out: the
    // checks lie between its steps and within each of them, the parse included.
    static std::unique_ptr<LMDownMessage> Load(const std::string& path, int tp,
                                               std::string* error = nullptr,
                                               const Platform::StopSignal* stop = nullptr);
    static constexpr const char* kStopped = "stopped";
    // The type code of the message element of a library document file, 0 when it has
    // none that reads.
    static int PeekType(const std::string& path);
};

}  // namespace Kestrum::Velquin
