/*
 * Reads emoticon sets from XML files and publishes them into a mutex-guarded list that readers
 * search by name. Each loader parses one file, builds a complete TFace and keeps picture paths
 * inside the program folder. Only then does it call Append, which prepares the set's code index
 * before taking the lock, so readers never see a half-built set. The default-set loader may also
 * download missing pictures from the picture base while it builds.
 */
#include "face/TFaceList.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "net/HttpText.h"
#include "platform/AsciiText.h"
#include "platform/DebugOutput.h"
#include "platform/ProgramFolder.h"
#include "platform/Tick.h"
#include "protocol/down/DownParseError.h"
#include "protocol/down/ServerXml.h"
#include "util/Loger.h"
#include "util/TextEscape.h"
#include "util/UrlPolicy.h"

namespace Kestrum::Velquin {
namespace {

// Accepts a single path component only: empty, "." and "..", and any slash, backslash, NUL or
// colon are rejected, so joining the name to the set folder stays directly inside that folder.
bool IsPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0:", 4)) == std::string_view::npos;
}

std::string Required(const pugi::xml_node& node, const char* name) {
    const pugi::xml_attribute attr = node.attribute(name);
    // An absent attribute throws rather than giving "", so a lacking attribute ends the current
    // load; a present but empty value is returned as it is.
    if (!attr) throw DownParseError(std::string("Attribute \"") + name + "\" not found");
    return attr.value();
}

// The picture folder of a set as a path, or "" when it would leave the program folder.
std::string SetFolder(const std::string& programFolder, const std::string& folder) {
    // Backslashes become slashes and leading slashes are dropped, so "\face\tarvo\" becomes
    // "face/tarvo/" relative to the program folder.
    std::string relative = folder;
    for (char& c : relative)
        if (c == '\\') c = '/';
    while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
    std::error_code ec;
    // Both paths are made canonical, resolving "." and ".." and existing links, so the prefix test
    // below compares real locations; any error gives "".
    const std::filesystem::path base = std::filesystem::weakly_canonical(programFolder, ec);
    if (ec) return {};
    const std::filesystem::path resolved =
        std::filesystem::weakly_canonical(Platform::ResolvePathIn(programFolder, relative), ec);
    if (ec) return {};
    // The resolved path must begin with every component of the base. With base /app, the path
    // /app/face/tarvo passes, while "../x" resolving to /x differs at "app" and gives "".
    auto [b, r] = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
    if (b != base.end()) return {};
    std::string out = resolved.string();
    // A trailing slash is ensured so callers can append a picture name directly.
    if (out.empty() || out.back() != '/') out.push_back('/');
    return out;
}

// Loads an emoticon file; the error's message when it does not load.
std::optional<std::string> LoadFile(const std::string& file, pugi::xml_document& doc) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "Cannot open file \"" + file + "\".";
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const ServerXml::Text prepared = ServerXml::Prepare(bytes);
    // The result is handed back as it is; the callers treat a value as the error message and an
    // empty one as success.
    return ServerXml::Load(doc, prepared.text, prepared.encoding);
}

std::string ImageTag(std::string_view src) {
    // The source is attribute-escaped because it sits inside single quotes.
    return "<img border='0' src='" + XmlAttrEscape(src) + "'/>";
}

bool Exists(const std::string& path) {
    std::error_code ec;
    // The error_code overload makes an unreadable path count as missing instead of throwing.
    return std::filesystem::exists(path, ec);
}

}  // namespace

std::shared_ptr<const TFace> TFaceList::GetFaceByPrplName(std::string_view name) const {
    Log().Log(Loger::kStamp, "GetFaceByPrplName::", name);
    const std::string_view wanted = name.empty() || name == "-1" ? "tarvo" : name;
    std::lock_guard lock(mutex_);
    for (const auto& face : faces_) {
        Log().Log(Loger::kStamp, "GetFaceByPrplName1::", face->name);
        // The first set with the name is returned, so a later set with the same name is never
        // found.
        if (Platform::EqualsNoCase(face->name, wanted)) return face;
    }
    return nullptr;
}

std::vector<std::shared_ptr<const TFace>> TFaceList::Sets() const {
    std::lock_guard lock(mutex_);
    // Copies the shared pointers under the lock; callers then walk the copy without holding it.
    return faces_;
}

size_t TFaceList::Count() const {
    std::lock_guard lock(mutex_);
    return faces_.size();
}

void TFaceList::Append(std::shared_ptr<TFace> face) {
    // Finish runs before publishing, since the set is const once it is in the list, and it runs
    // outside the lock so readers are not held up.
    face->Finish();
    std::lock_guard lock(mutex_);
    faces_.push_back(std::move(face));
}

bool TFaceList::LoadVelquinFaceFormFile3(const std::string& file, const FaceLoadOptions& options) {
    // A missing file is not an error: true is returned with nothing appended, so the other sets
    // still load.
    if (!Exists(file)) return true;
    pugi::xml_document doc;
    if (auto error = LoadFile(file, doc)) {
        Log().Log(Loger::kStamp, "LoadVelquinFaceFormFile3::", *error);
        return false;
    }
    auto face = std::make_shared<TFace>();
    face->name = "tarvo";
    face->folder = "\\face\\tarvo\\";
    // An empty folder, which is unresolvable or outside the program folder, leaves every emoticon
    // without a picture, but the set is still built.
    const std::string folder = SetFolder(options.programFolder, face->folder);
    try {
        for (pugi::xml_node child = doc.document_element().first_child(); child;
             child = child.next_sibling()) {
            // Only elements with a name attribute are emoticons; text, comments and unnamed
            // elements are skipped.
            if (child.type() != pugi::node_element || !child.attribute("name")) continue;
            TFace::TFaceItem item;
            item.flag = "/" + Required(child, "title");
            std::string picture;
            bool hasPicture = false;
            for (pugi::xml_node n = child.first_child(); n; n = n.next_sibling()) {
                // Each normal child overwrites the one before, so the last one wins.
                if (n.type() == pugi::node_element && std::string_view(n.name()) == "normal") {
                    picture = n.text().get();
                    hasPicture = true;
                }
            }
            if (hasPicture && IsPlainFileName(picture) && !folder.empty()) {
                item.path = folder + picture;
                // The tag points at the picture base, not the local file as in the other sets.
                item.html = ImageTag(options.pictureBase + picture);
                // A download is tried only when the local file is absent and the picture base is a
                // web address.
                if (!Exists(item.path) && Util::IsWebAddress(options.pictureBase)) {
                    // The tick count added as a query value makes each request's address differ.
                    const std::string url = options.pictureBase + picture +
                                            "?t=" + Net::TickToStr(Platform::GetTickCount());
                    std::error_code ec;
                    // The folder is made first because the download writes into it.
                    std::filesystem::create_directories(folder, ec);
                    // The outcome is only reported; a failed picture keeps its path and tag.
                    const bool ok = Net::DownloadToFile(url, item.path, options.download).ok;
                    Platform::DebugOutput("下载表情" + url + (ok ? "完成" : "失败"));
                }
            }
            face->items.push_back(std::move(item));
        }
    } catch (const std::exception&) {
        return false;
    }
    Append(std::move(face));
    return true;
}

bool TFaceList::LoadOtherFaceFormFile(const std::string& file, const FaceLoadOptions& options) {
    if (!Exists(file)) return true;
    pugi::xml_document doc;
    if (auto error = LoadFile(file, doc)) {
        Log().Log(Loger::kStamp, "LoadOtherFaceFormFile::", *error);
        return false;
    }
    try {
        for (pugi::xml_node set = doc.document_element().first_child(); set;
             set = set.next_sibling()) {
            if (set.type() != pugi::node_element || !set.attribute("name")) continue;
            auto face = std::make_shared<TFace>();
            face->name = set.attribute("name").value();
            // A missing folder throws and ends the load with false; sets appended before it stay
            // in the list.
            face->folder = Required(set, "folder");
            const std::string folder = SetFolder(options.programFolder, face->folder);
            if (folder.empty()) {
                Log().Warn("LoadOtherFaceFormFile::",
                           "picture folder outside the program folder: " + face->folder);
                continue;
            }
            for (pugi::xml_node e = set.first_child(); e; e = e.next_sibling()) {
                if (e.type() != pugi::node_element) continue;
                TFace::TFaceItem item;
                // All three attributes are required on each emoticon; one missing drops this set
                // and ends the load.
                const std::string picture = Required(e, "name");
                item.flag = Required(e, "flag");
                item.flag1 = Required(e, "flag1");
                if (IsPlainFileName(picture)) {
                    item.path = folder + picture;
                    // Here the tag's source is the local file path.
                    item.html = ImageTag(item.path);
                }
                face->items.push_back(std::move(item));
            }
            // Each set is published as soon as it is read, which is why a later error leaves
            // earlier sets in place.
            Append(std::move(face));
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace Kestrum::Velquin
