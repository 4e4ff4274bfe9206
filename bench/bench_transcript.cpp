// A stored chat of 1,000 lines shaped by the server's stylesheet: the console's transform
// (chat parsed with its entity, stylesheet applied under the forbid-all security settings,
// output serialised and passed through the allow-list sanitizer) against libxslt's bare
// transform of the same document with the same compiled stylesheet (parse, apply,
// serialise), in the same run. Goal: at most 3 times the bare transform (counter
// "x/baseline"), and under 100 ms ("us"). The second benchmark puts the sanitizing alone
// of the same output against the same baseline, to show where the time goes.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <string>

#include "BenchRatio.h"
#include "crm/ChatTranscript.h"
#include "platform/HeapPolicy.h"
#include "util/HtmlSafe.h"

namespace {

using namespace Kestrum::Velquin;

[[maybe_unused]] const bool kHeapPolicy = [] {
    Kestrum::Platform::UseSteadyHeap();
    return true;
}();

constexpr const char* kStylesheet =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"html\" encoding=\"UTF-8\"/>"
    "<xsl:template match=\"/\"><html><head><title>对话记录</title></head><body>"
    "<xsl:apply-templates select=\"chat/l\"/></body></html></xsl:template>"
    "<xsl:template match=\"l\"><p><font color=\"#0066cc\"><b><xsl:value-of select=\"@who\"/> "
    "<xsl:value-of select=\"@tm\"/></b></font><br/><xsl:value-of select=\".\"/></p>"
    "</xsl:template></xsl:stylesheet>";

const std::string& Chat() {
    static const std::string xml = [] {
        std::string x = "<chat>";
        for (int i = 0; i < 1000; ++i)
            x += "<l who='" + std::string(i % 2 ? "op1" : "visitor") +
                 "' tm='2024-01-01 10:" + std::to_string(10 + i % 50) +
                 ":00'>您好，请问这款产品还有货吗？想要 &amp; "
                 "尽快发货 &lt;谢谢&gt; 订单号 20240101-" +
                 std::to_string(i) + "</l>";
        return x + "</chat>";
    }();
    return xml;
}

// libxslt's bare transform: the chat parsed with its entity, the stylesheet applied and
// the result serialised.
class BareXslt {
public:
    BareXslt() {
        xmlDocPtr styleDoc = xmlReadMemory(
            kStylesheet, static_cast<int>(std::char_traits<char>::length(kStylesheet)), "bare.xsl",
            nullptr, 0);
        sheet_ = xsltParseStylesheetDoc(styleDoc);
    }
    ~BareXslt() { xsltFreeStylesheet(sheet_); }
    void Run() const {
        xmlDocPtr in = xmlReadMemory(doc_.data(), static_cast<int>(doc_.size()), "chat.xml",
                                     "UTF-8", XML_PARSE_NOENT);
        xmlDocPtr out = xsltApplyStylesheet(sheet_, in, nullptr);
        xmlChar* text = nullptr;
        int size = 0;
        xsltSaveResultToString(&text, &size, out, sheet_);
        benchmark::DoNotOptimize(size);
        xmlFree(text);
        xmlFreeDoc(out);
        xmlFreeDoc(in);
    }

private:
    xsltStylesheetPtr sheet_ = nullptr;
    std::string doc_ = "<!DOCTYPE chat [<!ENTITY nbsp \"&#160;\">]>" + Chat();
};

void BM_TranscriptOverBareXslt(benchmark::State& state) {
    const auto sheet = TranscriptStylesheet::Compile(kStylesheet);
    const BareXslt bare;
    size_t bodyBytes = 0;
    Kestrum::Bench::Ratio(
        state, [&] { bare.Run(); },
        [&] {
            const std::string body = RenderTranscript(sheet.get(), Chat());
            bodyBytes = body.size();
            benchmark::DoNotOptimize(body.data());
        });
    state.counters["body_bytes"] = static_cast<double>(bodyBytes);
}
BENCHMARK(BM_TranscriptOverBareXslt)->Unit(benchmark::kMillisecond);

void BM_SanitizingAloneOverBareXslt(benchmark::State& state) {
    const auto sheet = TranscriptStylesheet::Compile(kStylesheet);
    const std::string html = *sheet->Transform(Chat());
    const BareXslt bare;
    Kestrum::Bench::Ratio(
        state, [&] { bare.Run(); }, [&] { benchmark::DoNotOptimize(SanitizeChatHtml(html)); });
}
BENCHMARK(BM_SanitizingAloneOverBareXslt)->Unit(benchmark::kMillisecond);

}  // namespace
