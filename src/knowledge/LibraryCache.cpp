/*
 * Maps a company, an operator and a library type to a cache file inside the program's "Cache"
 * folder. It reads such files back into new library objects and clears the temporary files that
 * interrupted writes left behind. Load reads the bytes in chunks, prepares and parses them with
 * ServerXml, then hands the message element to the library's RestoreElement under a StopScope, so
 * that a stop request also reaches the element readers. PeekType runs the same parse without stop
 * checks just to learn a file's type code. Path and IsInside keep every name directly inside the
 * folder.
 */
#include "knowledge/LibraryCache.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "knowledge/CannedUrl.h"
#include "knowledge/FAQ.h"
#include "knowledge/FUF.h"
#include "knowledge/Favor.h"
#include "knowledge/LibraryXml.h"
#include "knowledge/PersonFAQ.h"
#include "platform/ProgramFolder.h"
#include "platform/WorkerThread.h"
#include "protocol/down/DecimalText.h"
#include "protocol/down/ServerXml.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {
namespace {

// True when `name` is usable as one file name inside a folder.
bool IsPlainFileName(std::string_view name) {
    // The literal has length 3, so the NUL byte is searched for too. Any name holding "/", "\" or
    // NUL is rejected, as are "." and "..".
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// The writer's process ID when `name` is a cache's name + ".tmp" + that ID; 0 otherwise.
pid_t LeftoverWriter(std::string_view name) {
    // The last ".tmp" splits the name. For example, "c1faq.cache.tmp4711" gives the cache part
    // "c1faq.cache" and the digits "4711", so the result is 4711.
    const size_t mark = name.rfind(".tmp");
    if (mark == std::string_view::npos) return 0;
    const std::string_view cache = name.substr(0, mark);
    const std::string_view digits = name.substr(mark + 4);
    // ".cache" needs at least one byte before it, while "subject.xml" may be the whole cache part.
    const bool isCache = (cache.size() > 6 && cache.substr(cache.size() - 6) == ".cache") ||
                         (cache.size() >= 11 && cache.substr(cache.size() - 11) == "subject.xml");
    // At most nine digits keeps the value below 10^9, so it cannot overflow a 32-bit pid_t. An
    // empty run or any non-digit gives 0.
    if (!isCache || digits.empty() || digits.size() > 9) return 0;
    pid_t pid = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

}  // namespace

std::string LibraryCache::Folder() {
    return Platform::ResolvePath("Cache") + "/";
}

bool LibraryCache::MakeFolder() {
    return !Platform::MakeProgramSubfolder("Cache").empty();
}

std::string LibraryCache::Prefix(std::string_view companyId) {
    std::string prefix(companyId);
    for (char& c : prefix)
        if (c == ':' || c == '/' || c == '\\' || c == '\0') c = '_';
    return prefix;
}

// For example, company "a:b", type kPersonFaq and operator "7" give "7-a_bPersonFAQ.cache".
std::string LibraryCache::Path(int type, std::string_view companyId, std::string_view operatorId) {
    const std::string prefix = Prefix(companyId);
    std::string name;
    switch (type) {
        case kCompanyFaq:
            name = prefix + "faq.cache";
            break;
        case kCannedUrl:
            name = prefix + "cannedUrl.cache";
            break;
        case kFavor:
            name = prefix + "favor.cache";
            break;
        case kPersonFaq:
            // The operator ID does not pass through Prefix, so only the IsPlainFileName test below
            // rejects a "/" or "\" inside it.
            name = std::string(operatorId) + "-" + prefix + "PersonFAQ.cache";
            break;
        default:
            return {};
    }
    if (!IsPlainFileName(name)) return {};
    return Platform::ResolvePathIn(Folder(), name);
}

size_t LibraryCache::RemoveLeftovers() {
    size_t removed = 0;
    std::error_code ec;
    // With an error code, a folder that cannot be opened yields an empty range, so the result is 0
    // instead of an exception.
    for (const auto& entry :
         std::filesystem::directory_iterator(Platform::ResolvePath("Cache"), ec)) {
        const pid_t writer = LeftoverWriter(entry.path().filename().string());
        if (writer <= 0 || !entry.is_regular_file(ec)) continue;
        // A process that still runs may be writing it now.
        if (writer != ::getpid() && (::kill(writer, 0) == 0 || errno != ESRCH)) continue;
        if (std::filesystem::remove(entry.path(), ec)) ++removed;
    }
    return removed;
}

// Both paths pass through weakly_canonical, so symbolic links and ".." in their existing parts are
// resolved before the parents are compared. For example, "Cache/../x.cache" resolves outside the
// folder and gives false.
bool LibraryCache::IsInside(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::weakly_canonical(Platform::ResolvePath("Cache"), ec);
    if (ec) return false;
    const std::filesystem::path file = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    return file.has_parent_path() && file.parent_path() == folder &&
           IsPlainFileName(file.filename().string());
}

// The cases are the classes' own kType constants, and Load and the editor's Import rely on this
// mapping to know the class of the object they get back.
std::unique_ptr<LMDownMessage> LibraryCache::CreateLibrary(int tp) {
    switch (tp) {
        case FAQ::kType:
            return std::make_unique<FAQ>();
        case CannedUrl::kType:
            return std::make_unique<CannedUrl>();
        case Favor::kType:
            return std::make_unique<Favor>();
        case FUF::kType:
            return std::make_unique<FUF>();
        case PersonFAQ::kType:
            return std::make_unique<PersonFAQ>();
        default:
            return nullptr;
    }
}

std::unique_ptr<LMDownMessage> LibraryCache::Load(const std::string& path, int tp,
                                                  std::string* error,
                                                  const Platform::StopSignal* stop) {
    // Every failure except a stop goes through here. It logs one warning naming the path and
    // copies the reason into `error` when one is given.
    auto fail = [error, &path](std::string why) -> std::unique_ptr<LMDownMessage> {
        Log().Warn("LibraryCache::Load", path + ": " + why);
        if (error) *error = std::move(why);
        return nullptr;
    };
    // Checked between the steps of the reading and within each of them: every few megabytes
    // of the file, every few hundred kilobytes of a conversion, every megabyte of the passes
    // over the text, every page of the parser's nodes and every entry of the library.
    auto stopped = [error, stop] {
        // Without a signal this never reports a stop. On a stop it sets the reason but logs
        // nothing.
        if (!stop || !stop->Requested()) return false;
        if (error) *error = kStopped;
        return true;
    };
    auto library = CreateLibrary(tp);
    if (!library) return fail("No library of type " + std::to_string(tp));
    try {
        if (stopped()) return nullptr;
        std::ifstream in(path, std::ios::binary);
        if (!in) return fail("Cannot open file \"" + path + "\".");
        std::string bytes;
        std::error_code ec;
        // Reserving by the file size avoids regrowth of the buffer. When the size is unknown, the
        // string simply grows chunk by chunk.
        if (const auto size = std::filesystem::file_size(path, ec); !ec) bytes.reserve(size);
        constexpr size_t kChunk = size_t{4} << 20;
        // Reads go in 4 MiB chunks so the stop is checked between them. After each read the string
        // shrinks back to gcount, so `bytes` holds only what was read. The loop ends at end of
        // file or on an error.
        while (in) {
            if (stopped()) return nullptr;
            const size_t at = bytes.size();
            bytes.resize(at + kChunk);
            in.read(bytes.data() + at, static_cast<std::streamsize>(kChunk));
            bytes.resize(at + static_cast<size_t>(in.gcount()));
        }
        // A short last read sets eof and fail but not bad, so only a real read error fails here.
        if (in.bad()) return fail("Cannot read file \"" + path + "\".");
        const ServerXml::Text prepared = ServerXml::Prepare(bytes, stop);
        if (stopped()) return nullptr;
        pugi::xml_document doc;
        // A load that a stop ended fails too: the stop is checked first.
        if (auto e = ServerXml::Load(doc, prepared.text, prepared.encoding, 0, stop))
            return stopped() ? nullptr : fail(*e);
        if (stopped()) return nullptr;
        // The library's message is the first child of the document's root element, and that child
        // must be an element.
        const pugi::xml_node message = doc.document_element().first_child();
        if (!message || message.type() != pugi::node_element)
            return fail("No message element in \"" + path + "\".");
        // For the duration of RestoreElement the scope makes the stop signal visible to
        // LibraryXml's readers. They throw ReadingStopped, which is caught below.
        const LibraryXml::StopScope scope(stop);
        library->RestoreElement(message);
    } catch (const LibraryXml::ReadingStopped&) {
        if (error) *error = kStopped;
        return nullptr;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return library;
}

// Reads the whole file at once and parses it without a stop signal. A failed open, read or parse,
// a missing message, or a tp value that TryInt32 rejects each give 0.
int LibraryCache::PeekType(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    // A read error (a folder's, say) ends the copy and marks `text` failed instead of
    // escaping as an exception; an empty file, which has no type either, fails it too.
    std::ostringstream text;
    text << in.rdbuf();
    if (text.fail()) return 0;
    const std::string bytes = std::move(text).str();
    const ServerXml::Text prepared = ServerXml::Prepare(bytes);
    pugi::xml_document doc;
    if (ServerXml::Load(doc, prepared.text, prepared.encoding)) return 0;
    int32_t tp = 0;
    const pugi::xml_node message = doc.document_element().first_child();
    if (!message || !DecimalText::TryInt32(message.attribute("tp").value(), tp)) return 0;
    return tp;
}

}  // namespace Kestrum::Velquin
