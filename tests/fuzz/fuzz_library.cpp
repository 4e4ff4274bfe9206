// Feeds arbitrary bytes to the canned-knowledge library readers. Property: whatever a reader
// kept once it reached the library's content (also after an error), its document text reads
// back into the same document text.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "knowledge/CannedUrl.h"
#include "knowledge/FAQ.h"
#include "knowledge/FUF.h"
#include "knowledge/Favor.h"
#include "knowledge/PersonFAQ.h"

using namespace Kestrum::Velquin;

namespace {

template <class L>
void Parse(L& library, std::string_view text) {
    try {
        library.Restore(text);
    } catch (const std::exception&) {
    }
}

// Whether a reader got as far as the library's own content: a library that never read
// its version writes one that reads back differently ("" against "-1").
template <class L>
bool ReadContent(const L& library) {
    if constexpr (requires { library.roots; })
        return !library.roots.empty();
    else
        return true;
}

// Parse, write, parse again: the same text.
template <class L>
void CheckRoundTrip(std::string_view input) {
    L first;
    Parse(first, input);
    if (!ReadContent(first)) return;
    const std::string xml = first.GetXml();
    L second;
    second.Restore(xml);  // a document the writer made must read without error
    if (second.GetXml() != xml) __builtin_trap();
}

void CheckSharedFiles(std::string_view input) {
    FUF first;
    Parse(first, input);
    const std::string list = first.GetXml();
    FUF second;
    second.Restore("<content><msg tp='847' tm='0'>" + list + "</msg></content>");
    if (second.GetXml() != list) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Kestrum::Fuzz::FuzzFolder folder;
    if (folder.path.empty()) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckRoundTrip<FAQ>(input);
    CheckRoundTrip<PersonFAQ>(input);
    CheckRoundTrip<CannedUrl>(input);
    CheckRoundTrip<Favor>(input);
    CheckSharedFiles(input);
    return 0;
}
