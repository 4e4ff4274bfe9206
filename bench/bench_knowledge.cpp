// The canned-knowledge cores at 5,000 FAQ entries, each against a baseline measured in the
// same run (counters "x/baseline"; goals in brackets):
// - BM_ParseOverBareParse: reading a library document into the model (freeing it timed)
//   against pugixml's bare parse of the same bytes [<= 2];
// - BM_GetXmlOverSave: writing the document text against pugixml's save of the same
//   document [<= 1.5];
// - BM_FilterOverScan, BM_SuggestionsOverScan: the knowledge pane's search filter and the
//   reply suggestions with two keywords against a plain substring scan of the same texts,
//   lower-cased beforehand [<= 2 each]; "us" is the time per keystroke [<= 5000];
// - BM_FaceCodesOverReplaceLoop: face codes to image tags on a 1 KB line with 100 codes
//   against a replace loop over the codes [<= 1].
// Each iteration times (in thread CPU time) a block of baseline runs and a block of subject runs,
// in alternating order.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "BenchLibrary.h"
#include "BenchRatio.h"
#include "face/TFace.h"
#include "knowledge/FAQ.h"
#include "knowledge/FaqSearch.h"
#include "knowledge/KeywordMatch.h"
#include "knowledge/SuggestionList.h"
#include "platform/ProgramFolder.h"
#include "protocol/down/ServerXml.h"

using Kestrum::Bench::LibraryDocument;
using Kestrum::Bench::Ratio;

namespace {

using namespace Kestrum::Velquin;

void QuietLog() {
    static const bool done = [] {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "velquin-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        std::filesystem::create_symlink("/dev/null", tmpl + "/log.log");
        Kestrum::Platform::SetProgramFolder(tmpl + "/");
        return true;
    }();
    (void)done;
}

const FAQ& Library() {
    static const std::unique_ptr<FAQ> faq = [] {
        auto f = std::make_unique<FAQ>();
        f->Restore(LibraryDocument());
        return f;
    }();
    return *faq;
}

// CPU time of the calling thread: the machine that runs the benchmarks is shared, and wall

void BM_ParseOverBareParse(benchmark::State& state) {
    QuietLog();
    const std::string& bytes = LibraryDocument();
    // Both sides free what they read inside the timing: the document, the library.
    Ratio(
        state,
        [&] {
            pugi::xml_document doc;
            doc.load_buffer(bytes.data(), bytes.size(), ServerXml::kParseOptions,
                            pugi::encoding_utf8);
            benchmark::DoNotOptimize(doc.first_child());
        },
        [&] {
            FAQ read;
            read.Restore(bytes);
            if (read.roots.size() != 1) std::abort();
        });
}
BENCHMARK(BM_ParseOverBareParse)->Unit(benchmark::kMillisecond);

void BM_GetXmlOverSave(benchmark::State& state) {
    QuietLog();
    const FAQ& faq = Library();
    pugi::xml_document doc;
    const std::string& bytes = LibraryDocument();
    doc.load_buffer(bytes.data(), bytes.size(), ServerXml::kParseOptions, pugi::encoding_utf8);
    Ratio(
        state,
        [&] {
            std::string out;
            StringXmlWriter writer(out);
            doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration,
                     pugi::encoding_utf8);
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            std::string out = faq.GetXml();
            benchmark::DoNotOptimize(out.data());
        });
}
BENCHMARK(BM_GetXmlOverSave)->Unit(benchmark::kMillisecond);

// The texts of every entry, lower-cased beforehand, and the plain scan for two keywords.
struct Texts {
    std::vector<std::string> titles, contents;
};
const Texts& LowerTexts() {
    static const Texts texts = [] {
        Texts t;
        std::function<void(const FAQ::FAQDirItem&)> walk = [&](const FAQ::FAQDirItem& d) {
            for (const auto& e : d.items) {
                std::string lower;
                AsciiLowerInto(e->ft, lower);
                t.titles.push_back(lower);
                AsciiLowerInto(e->content, lower);
                t.contents.push_back(lower);
            }
            for (const auto& s : d.subDirs) walk(*s);
        };
        for (const auto& r : Library().roots) walk(*r);
        return t;
    }();
    return texts;
}
size_t PlainScan(const std::vector<std::string>& keywords) {
    const Texts& t = LowerTexts();
    size_t hits = 0;
    for (size_t i = 0; i < t.titles.size(); ++i) {
        bool all = true;
        for (const auto& k : keywords)
            all = all && (t.titles[i].find(k) != std::string::npos ||
                          t.contents[i].find(k) != std::string::npos);
        hits += all;
    }
    return hits;
}

void BM_FilterOverScan(benchmark::State& state) {
    QuietLog();
    const FAQ& faq = Library();
    const std::vector<std::string> keywords{"refund", "dear"};
    Ratio(
        state, [&] { benchmark::DoNotOptimize(PlainScan(keywords)); },
        [&] {
            FaqSearch search;
            search.Update("REFUND Dear");
            auto nodes = search.Filter(&faq);
            if (nodes.size() != 50) std::abort();
        });
}
BENCHMARK(BM_FilterOverScan)->Unit(benchmark::kMillisecond);

void BM_SuggestionsOverScan(benchmark::State& state) {
    QuietLog();
    const FAQ& faq = Library();
    const std::vector<std::string> keywords{"postage", "dear"};
    SuggestionList list;
    Ratio(
        state, [&] { benchmark::DoNotOptimize(PlainScan(keywords)); },
        [&] {
            list.Rebuild("Postage dear", &faq, nullptr, nullptr);
            if (list.Items().size() != 250) std::abort();
        });
}
BENCHMARK(BM_SuggestionsOverScan)->Unit(benchmark::kMillisecond);

void BM_FaceCodesOverReplaceLoop(benchmark::State& state) {
    TFace face;
    for (int i = 0; i < 100; ++i) {
        TFace::TFaceItem item;
        item.flag = "/" + std::string(i % 3 == 0 ? "face" : "f") + std::to_string(i);
        item.html = "<img border='0' src='http://chat.example.com/chatClient/emotion/images/" +
                    std::to_string(i) + ".gif'/>";
        face.items.push_back(item);
    }
    face.Finish();
    std::string line;
    for (int i = 0; line.size() < 1024; ++i)
        line += "word " + face.items[static_cast<size_t>(i * 37 % 100)].flag + " text ";
    Ratio(
        state,
        [&] {
            std::string text = line;
            for (const auto& item : face.items) {
                for (size_t at = 0; (at = text.find(item.flag, at)) != std::string::npos;
                     at += item.html.size())
                    text.replace(at, item.flag.size(), item.html);
            }
            benchmark::DoNotOptimize(text.data());
        },
        [&] {
            std::string text = face.CodesToHtml(line);
            benchmark::DoNotOptimize(text.data());
        });
}
BENCHMARK(BM_FaceCodesOverReplaceLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
