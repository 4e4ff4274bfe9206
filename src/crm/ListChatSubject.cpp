#include "crm/ListChatSubject.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>

#include "crm/RecordSessionView.h"
#include "crm/Subject.h"
#include "crm/TCRMManager.h"
#include "platform/DebugOutput.h"
#include "platform/ProgramFolder.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {

std::string ListChatSubject::CachePath(const std::string& prefix) {
    const std::string name = prefix + "subject.xml";
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return {};
    return Platform::ResolvePath("Cache") + "/" + name;
}

void ListChatSubject::WriteCache(const std::string& path, const std::string& text) {
    namespace fs = std::filesystem;
    // A bare file name lies in the current folder, which needs no making.
    if (const fs::path parent = fs::path(path).parent_path(); !parent.empty())
        fs::create_directories(parent);
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            throw std::runtime_error("Cannot write file \"" + temp + "\".");
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        // Whatever stops the rename (a folder by the cache's name, say), no temporary file
        // stays beside the cache.
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw std::runtime_error("Cannot write file \"" + path + "\": " + ec.message() + ".");
    }
}

void ListChatSubject::Execute(TCRMManager& manager) {
    static constexpr const char* kTag = "ListChatSubject.Execute";
    const bool ok = IsDocument();
    try {
        const std::string prefix = manager.Session().CachePrefix();
        const std::string path = CachePath(prefix);
        if (path.empty()) Log().Error(kTag, "cache prefix refused: " + prefix);
        Platform::DebugOutput(path);
        Subject subject;
        bool fromReply = ok && ParseReply(subject);
        if (!fromReply) {
            subject = Subject();
            std::error_code ec;
            if (!path.empty() && std::filesystem::exists(path, ec)) {
                try {
                    subject.RestoreFromFile(path);
                } catch (const std::exception& e) {
                    Log().Error(kTag, std::string("broken subject cache: ") + e.what());
                    subject = Subject();
                }
            }
        }
        subject.Process(manager);
        subject.FillTitleList(manager);
        if (fromReply && !path.empty()) {
            WriteCache(path, Reply());
            Platform::DebugOutput("保存完成");
        }
    } catch (const std::exception& e) {
        Platform::DebugOutput(std::string("保存出错") + e.what());
        Log().Error(kTag, e.what());
    }
}

}  // namespace Kestrum::Velquin
