/*
 * Loads the chat-subject tree from the server reply or from a cache file and keeps that file
 * current. Execute parses a document reply and falls back to the cached copy when the reply fails
 * or is not a document. It then applies the subject to the manager. Only after a parsed reply does
 * it rewrite the cache through WriteCache, at the path CachePath derives from the session's cache
 * prefix.
 */
#include "crm/ListChatSubject.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <pugixml.hpp>
#include <stdexcept>
#include <system_error>

#include "crm/RecordSessionView.h"
#include "crm/Subject.h"
#include "crm/TCRMManager.h"
#include "platform/DebugOutput.h"
#include "platform/ProgramFolder.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {

std::string ListChatSubject::CachePath(const std::string& prefix) {
    const std::string name = prefix + "subject.xml";
    // A path separator or NUL in the prefix could name a file outside the cache folder, so such a
    // prefix gets no path. Prefix "abc" gives "<Cache>/abcsubject.xml".
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return {};
    return Platform::ResolvePath("Cache") + "/" + name;
}

void ListChatSubject::WriteCache(const std::string& path, const std::string& text) {
    namespace fs = std::filesystem;
    // Whatever step fails, the message names the cache file and the system's reason, never
    // the temporary file the operator does not know of.
    auto failed = [&path](int error) {
        return std::runtime_error("Cannot write file \"" + path +
                                  "\": " + std::generic_category().message(error) + ".");
    };
    // A bare file name lies in the current folder, which needs no making.
    if (const fs::path parent = fs::path(path).parent_path(); !parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) throw failed(ec.value());
    }
    // The process ID in the temporary name keeps two processes writing the same cache from sharing
    // one temporary file.
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    // The "e" mode flag, a glibc extension, opens the file close-on-exec.
    std::FILE* out = std::fopen(temp.c_str(), "wbe");
    if (!out) throw failed(errno);
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // errno is saved before fclose can change it, so a failed write reports its own reason, and a
    // failed close alone reports the close's.
    const int writeError = errno;
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        const int error = written ? errno : writeError;
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw failed(error);
    }
    std::error_code ec;
    // The POSIX rename replaces an existing cache in one step, so a reader sees either the old
    // file or the new one.
    fs::rename(temp, path, ec);
    if (ec) {
        // Whatever stops the rename (a folder by the cache's name, say), no temporary file
        // stays beside the cache.
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw failed(ec.value());
    }
}

void ListChatSubject::Execute(TCRMManager& manager) {
    static constexpr const char* kTag = "ListChatSubject.Execute";
    const bool ok = IsDocument();
    try {
        const std::string prefix = manager.Session().CachePrefix();
        const std::string path = CachePath(prefix);
        // A refused prefix is logged, and the command goes on without reading or writing the
        // cache.
        if (path.empty()) Log().Error(kTag, "cache prefix refused: " + prefix);
        Platform::DebugOutput(path);
        Subject subject;
        bool fromReply = ok && ParseReply(subject);
        if (!fromReply) {
            subject = Subject();
            std::error_code ec;
            // An error while checking for the file counts as no file.
            if (!path.empty() && std::filesystem::exists(path, ec)) {
                try {
                    subject.RestoreFromFile(path);
                } catch (const std::exception& e) {
                    Log().Error(kTag, std::string("broken subject cache: ") + e.what());
                    subject = Subject();
                }
            }
        }
        // The subject is applied whether it came from the reply, from the cache or from neither.
        subject.Process(manager);
        subject.FillTitleList(manager);
        if (fromReply && !path.empty()) {
            // The reply text is stored as received. A write failure reaches the outer catch after
            // the subject has already been applied.
            WriteCache(path, Reply());
            Platform::DebugOutput("保存完成");
        }
    } catch (const std::exception& e) {
        Platform::DebugOutput(std::string("保存出错") + e.what());
        Log().Error(kTag, e.what());
    }
}

}  // namespace Kestrum::Velquin
