// Feeds arbitrary bytes to the readers of documents that come from outside and have no
// message class of the walk: the server list the fast-server detector asks for, the
// knowledge base's answer, the plug-in list, the library cache files (their type peeked,
// then loaded as every library class) and the header of a JPEG picture. The first byte
// picks the reader; the rest is the document (written to a file for the file readers).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "knowledge/LibraryCache.h"
#include "protocol/down/AvailableServerUrls.h"
#include "protocol/down/FAQLore.h"
#include "session/JpegSize.h"
#include "ui/main/shell/PluginList.h"
#include "util/UrlPolicy.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;

namespace {

Fuzz::FuzzFolder& Folder() {
    static Fuzz::FuzzFolder folder;
    return folder;
}

void ServerList(std::string_view text) {
    AvailableServerUrls list;
    try {
        list.Restore(text);
    } catch (const std::exception&) {
        // A document without a message element: no list.
    }
    // The detector probes only the listed servers it may follow from the one it asked.
    for (const std::string& url : list.urls) (void)Util::MayFollow("https://127.0.0.1:9", url);
}

void KnowledgeAnswer(std::string_view text) {
    FAQLore answer;
    answer.Restore(text);
}

void CacheFile(std::string_view text) {
    const std::string path = LibraryCache::Path(LibraryCache::kCompanyFaq, "fuzz", "");
    Fuzz::WriteFile(path, text);
    const int peeked = LibraryCache::PeekType(path);
    std::string error;
    (void)LibraryCache::Load(path, peeked, &error);
    for (int tp : {816, 827, 834, 847, 848}) (void)LibraryCache::Load(path, tp, &error);
}

void JpegHeader(std::string_view bytes) {
    const std::string path = Folder().path + "picture.jpg";
    Fuzz::WriteFile(path, bytes);
    if (const auto size = ReadJpegSize(path); size && (size->width <= 0 || size->height <= 0))
        __builtin_trap();  // a size is only given for a picture that has one
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (Folder().path.empty() || !LibraryCache::MakeFolder()) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
        case 0:
            ServerList(text);
            break;
        case 1:
            KnowledgeAnswer(text);
            break;
        case 2:
            (void)ParsePluginList(text);
            break;
        case 3:
            CacheFile(text);
            break;
        default:
            JpegHeader(text);
            break;
    }
    return 0;
}
