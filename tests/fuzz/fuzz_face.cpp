// Feeds arbitrary bytes to the emoticon file readers as "face/emotion.xml" and
// "face/emotion_other.xml" (the input split at its first NUL byte), then turns a text with
// face codes into HTML. Nothing is downloaded and nothing may be written.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "face/TFaceList.h"

using namespace Kestrum::Velquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Kestrum::Fuzz::WriteFile;
    static Kestrum::Fuzz::FuzzFolder folder;
    static const bool made =
        !folder.path.empty() && std::filesystem::create_directories(folder.path + "face");
    if (!made) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    WriteFile(folder.path + "face/emotion.xml", input.substr(0, cut));
    WriteFile(folder.path + "face/emotion_other.xml",
              cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1));

    FaceLoadOptions options;
    options.programFolder = folder.path;  // no picture base: nothing is fetched
    TFaceList list;
    if (list.LoadVelquinFaceFormFile3(folder.path + "face/emotion.xml", options))
        list.LoadOtherFaceFormFile(folder.path + "face/emotion_other.xml", options);
    for (const auto& face : list.Sets()) {
        std::string text = "a/b/c:)[x]";
        for (const auto& item : face->items) text += item.flag + " " + item.flag1;
        (void)face->CodesToHtml(text);
    }
    (void)list.GetFaceByPrplName("");
    return 0;
}
