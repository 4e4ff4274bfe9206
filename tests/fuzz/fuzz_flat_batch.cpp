// Differential check of the fast batch reader against the parser: whatever FlatBatch::Read
// accepts, the parser must load too and give the same elements, attributes and payloads
// (FlatBatchDifference). Any difference aborts with both results on stderr.
//
// The first input byte chooses how the rest becomes a batch, so that the run reaches
// accepted texts quickly instead of spending its time on texts the reader refuses at the
// first byte, and so that each part of the form is mutated on its own:
//   bits 0-2  where the bytes go: 0 the whole text; 1 the root's content; 2 the content of a
//             message element; 3 the value of an attribute of a message element in the
//             server's usual layout (declaration, CRLF); 4 the inside of the declaration;
//             5 the attribute list of a message element; 6 the value of an attribute of a
//             child element inside a message; 7 before the root.
//   bit 3     control bytes that the reader refuses anyway stand for pieces of the
//             server's markup (entities, references, child tags, a message), so that
//             mutations combine them; in the other inputs they stay as they are.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include "../support/FlatBatchEquivalence.h"
#include "protocol/down/FlatBatch.h"

namespace {

// The pieces that control bytes 0x01-0x08, 0x0B, 0x0C and 0x0E-0x1F stand for.
constexpr std::string_view kPieces[] = {
    "&amp;",                                       // 0x01
    "&lt;",                                        // 0x02
    "&gt;",                                        // 0x03
    "&quot;",                                      // 0x04
    "&apos;",                                      // 0x05
    "&#",                                          // 0x06
    "&#x",                                         // 0x07
    "<br/>",                                       // 0x08
    "</b>",                                        // 0x0B
    "<i x=\"1\" y='2'/>",                          // 0x0C
    "<font color=\"#333\">",                       // 0x0E
    "</font>",                                     // 0x0F
    "<m tp=\"813\" tm=\"1\" fid=\"v\">",           // 0x10
    "</m>",                                        // 0x11
    "<m tp=\"802\" tm=\"2\" vna=\"a&amp;b\"/>",    // 0x12
    "=\"",                                         // 0x13
    "\" ",                                         // 0x14
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",  // 0x15
    "\r\n",                                        // 0x16
    "<!--c-->",                                    // 0x17
    "<![CDATA[x]]>",                               // 0x18
    "\xE4\xBD\xA0\xE5\xA5\xBD",                    // 0x19, two CJK characters
    "&#9;",                                        // 0x1A
    "&#10;",                                       // 0x1B
    "&#13;",                                       // 0x1C
    "&#1;",                                        // 0x1D
    "&#x1F600;",                                   // 0x1E
    "<b>",                                         // 0x1F
};

static_assert(std::size(kPieces) == 8 + 2 + 18, "one piece per control byte used");

int PieceIndex(unsigned char c) {
    if (c >= 0x01 && c <= 0x08) return c - 0x01;
    if (c == 0x0B || c == 0x0C) return c - 0x0B + 8;
    if (c >= 0x0E && c <= 0x1F) return c - 0x0E + 10;
    return -1;
}

std::string Body(const uint8_t* data, size_t size, bool expand) {
    std::string body;
    body.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        const int piece = expand ? PieceIndex(data[i]) : -1;
        if (piece >= 0)
            body.append(kPieces[piece]);
        else
            body += static_cast<char>(data[i]);
    }
    return body;
}

// A batch with decoded values, text and markup, read before each input.
const std::string kWarmUp =
    "<r><m tp=\"813\" tm=\"1\" a=\"x&amp;y\tz\">t&lt;<b c='1'>u</b></m>"
    "<m tp=\"801\" tm=\"2\" b=\"&#x4e2d;\">v</m><m/></r>";

// The text with its control and non-ASCII bytes as \xNN, for the report of a difference.
std::string Visible(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const std::string body = Body(data + 1, size - 1, (mode & 8) != 0);
    std::string text;
    switch (mode & 7) {
        case 0:
            text = body;
            break;
        case 1:
            text = "<r>" + body + "</r>";
            break;
        case 2:
            text = "<r><m tp=\"813\" tm=\"1\" fid=\"v\">" + body + "</m></r>";
            break;
        case 3:
            text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r>\r\n";
            text += "<m tp=\"801\" tm=\"1\" vna=\"" + body + "\" ip=\"1.2.3.4\"/>\r\n</r>";
            break;
        case 4:
            text = "<?xml " + body + "?>\r\n<r><m tp=\"813\" tm=\"1\">a&amp;b</m></r>";
            break;
        case 5:
            text = "<r><m " + body + ">a<br/>b</m></r>";
            break;
        case 6:
            text = "<r><m tp=\"813\" tm=\"1\">a<font color=\"" + body + "\">b</font>c</m></r>";
            break;
        default:
            text = body + "<r><m tp=\"813\" tm=\"1\"/></r>";
            break;
    }

    // The walk keeps one reader per thread; this one has read another batch first, so that
    // anything a read leaves behind shows in the next one.
    Kestrum::Velquin::FlatBatch reader;
    if (!reader.Read(kWarmUp)) __builtin_trap();
    if (!reader.Read(text)) return 0;
    if (const auto difference = Kestrum::Test::FlatBatchDifference(reader, text)) {
        std::fprintf(stderr, "fast reader and parser differ on [%s]: %s\n", Visible(text).c_str(),
                     difference->c_str());
        __builtin_trap();
    }
    return 0;
}
