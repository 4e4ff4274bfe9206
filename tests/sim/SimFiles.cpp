/*
 * Keeps per-path files, faults, redirects and hit counts in maps guarded by one mutex, and answers
 * HTTP requests from them in Serve. Serve decides under the lock, checking a redirect first, then
 * a fault, then the file, and it counts each hit. The slow answers (late, stall, drip, endless)
 * then run outside the lock, so other requests go on meanwhile. Two atomics end the waits:
 * stopping_ ends every one, and a change of released_ ends the stalls.
 */
#include "sim/SimFiles.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "sim/SimHttplib.h"

namespace Kestrum::Sim {

void SimFiles::Put(const std::string& path, std::string body, std::string contentType) {
    std::lock_guard lock(mutex_);
    files_[path] = File{std::move(body), std::move(contentType)};
}

void SimFiles::Remove(const std::string& path) {
    std::lock_guard lock(mutex_);
    files_.erase(path);
}

// Only the four extensions in the table are served, matched exactly, so ".PNG" is skipped; a
// missing or unreadable folder yields 0 because errors go to ec instead of throwing.
size_t SimFiles::PutPictures(const std::string& prefix, const std::string& folder) {
    static const std::map<std::string, std::string> kTypes = {{".png", "image/png"},
                                                              {".gif", "image/gif"},
                                                              {".jpg", "image/jpeg"},
                                                              {".bmp", "image/bmp"}};
    size_t count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        auto type = kTypes.find(entry.path().extension().string());
        if (type == kTypes.end()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // Each file is read whole as bytes, and Put replaces anything already served at the same
        // path.
        Put(prefix + entry.path().filename().string(), bytes.str(), type->second);
        ++count;
    }
    return count;
}

void SimFiles::SetFault(const std::string& path, FileFault fault, int times, int intervalMs) {
    std::lock_guard lock(mutex_);
    // A new fault replaces any fault pending on the path, together with its remaining count.
    faults_[path] = Pending{fault, times, intervalMs};
}

void SimFiles::Redirect(const std::string& path, std::string location, std::string setCookie) {
    std::lock_guard lock(mutex_);
    redirects_[path] = {std::move(location), std::move(setCookie)};
}

size_t SimFiles::Hits(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
}

bool SimFiles::Serve(const std::string& path, httplib::Response& res) {
    File file;
    bool faulty = false;
    FileFault fault = FileFault::Status500;
    int intervalMs = 0;
    {
        std::lock_guard lock(mutex_);
        // A redirect takes precedence over both a fault and a file at the path, and it still
        // counts as a hit.
        if (auto r = redirects_.find(path); r != redirects_.end()) {
            ++hits_[path];
            res.status = 302;
            res.set_header("Location", r->second.location);
            if (!r->second.setCookie.empty()) res.set_header("Set-Cookie", r->second.setCookie);
            res.set_content("moved", "text/html");
            return true;
        }
        auto f = faults_.find(path);
        auto it = files_.find(path);
        // A path with a fault but no file is still answered, so a fault can be set on a path that
        // serves nothing.
        if (it == files_.end() && f == faults_.end()) return false;
        ++hits_[path];
        if (f != faults_.end()) {
            faulty = true;
            fault = f->second.fault;
            intervalMs = f->second.intervalMs;
            // The count goes down only from above zero: with times 2 the first request leaves 1
            // and the second erases the fault, while -1 (or 0) never reaches zero and keeps the
            // fault for every request.
            if (f->second.times > 0 && --f->second.times == 0) faults_.erase(f);
        }
        // The file is copied under the lock so that the answer can be built after the lock is
        // released, even if Remove runs meanwhile.
        if (it != files_.end()) file = it->second;
    }
    if (faulty && fault == FileFault::Late) {
        // Then answered as usual; sleeps in short steps, so that a stop of the server ends it
        // soon.
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(intervalMs);
        while (!stopping_ && std::chrono::steady_clock::now() < due)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Late then falls through to the normal answer; with no file put at the path, that answer
        // is an empty body of type application/octet-stream.
        faulty = false;
    }
    if (!faulty) {
        if (file.contentType.empty()) file.contentType = "application/octet-stream";
        res.set_content(file.body, file.contentType);
        return true;
    }
    switch (fault) {
        case FileFault::Stall: {
            // The counter is read on entry, so only a ReleaseStalls call made after this stall
            // began ends it.
            const unsigned released = released_;
            while (!stopping_ && released_ == released)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.status = 503;
            break;
        }
        case FileFault::Reset:
            // The provider fails on its first call, so the head announcing 1000 bytes goes out and
            // the body never does.
            res.set_content_provider(1000, "text/xml",
                                     [](size_t, size_t, httplib::DataSink&) { return false; });
            break;
        case FileFault::Status500:
            res.status = 500;
            res.set_content("Internal Server Error", "text/html");
            break;
        case FileFault::Html:
            res.set_content(
                "<html><head><title>Error</title></head><body>Service unavailable"
                "</body></html>",
                "text/html");
            break;
        case FileFault::Endless:
            // Writes 64 KiB chunks of 'x' until the server stops or a write fails.
            res.set_chunked_content_provider("text/xml", [this](size_t, httplib::DataSink& sink) {
                static const std::string chunk(64 * 1024, 'x');
                if (stopping_) return false;
                return sink.write(chunk.data(), chunk.size());
            });
            break;
        case FileFault::Late:  // answered above
            break;
        case FileFault::Drip: {
            if (file.contentType.empty()) file.contentType = "application/octet-stream";
            // The body is held by a shared pointer because the provider lambda is copied and
            // called again for every byte; an empty file becomes 1000 'x' bytes so there is
            // something to drip.
            auto body = std::make_shared<std::string>(std::move(file.body));
            if (body->empty()) *body = std::string(1000, 'x');
            res.set_content_provider(
                body->size(), file.contentType,
                [this, body, intervalMs](size_t offset, size_t, httplib::DataSink& sink) {
                    // Sleeps in short steps, so that a stop of the server ends it soon.
                    const auto due =
                        std::chrono::steady_clock::now() + std::chrono::milliseconds(intervalMs);
                    while (std::chrono::steady_clock::now() < due) {
                        if (stopping_) return false;
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    }
                    // Each call sends the one byte at the offset httplib asks for; a 1000-byte
                    // body at 100 ms per byte takes about 100 seconds.
                    return sink.write(body->data() + offset, 1);
                });
            break;
        }
    }
    return true;
}

}  // namespace Kestrum::Sim
