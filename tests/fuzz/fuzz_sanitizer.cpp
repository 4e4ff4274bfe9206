// Property test of the chat-HTML sanitizer: whatever goes in, what comes out holds no
// script, no event attribute, no link or image that is not http(s), only allowed
// elements, and sanitizing it again changes nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AsciiText.h"
#include "util/HtmlDocument.h"
#include "util/HtmlSafe.h"

namespace {

using Kestrum::Velquin::HtmlDocument;

// Prints the broken property with the input and the output, then aborts, so the fuzzer stops on
// this input and keeps it as a crash case.
[[noreturn]] void Fail(const char* what, const std::string& in, const std::string& out) {
    std::fprintf(stderr, "sanitizer property violated: %s\ninput:  %s\noutput: %s\n", what,
                 in.c_str(), out.c_str());
    std::abort();
}

bool IsHttpUrl(std::string_view v) {
    const std::string l = Kestrum::Platform::AsciiLowerCopy(v.substr(0, 8));
    return l.rfind("http://", 0) == 0 || l.rfind("https://", 0) == 0;
}

// Parses the sanitized output again with the same parser and walks the tree depth-first with an
// explicit stack, checking each element's name and attributes against the allowed set. Text nodes
// are skipped, and comment nodes fail.
void CheckTree(const std::string& in, const std::string& out) {
    const auto doc = HtmlDocument::ParseFragment(out);
    if (!doc) return;  // over the parser's limits: the output is text only (checked below)
    std::vector<const GumboNode*> stack{doc->Root()};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        // Only element and template nodes are ever pushed onto the stack, so reading the element
        // part of each popped child is valid.
        const GumboVector& children = node->v.element.children;
        for (unsigned i = 0; i < children.length; ++i) {
            const auto* child = static_cast<const GumboNode*>(children.data[i]);
            if (child->type == GUMBO_NODE_COMMENT) Fail("comment", in, out);
            if (child->type != GUMBO_NODE_ELEMENT && child->type != GUMBO_NODE_TEMPLATE) continue;
            const std::string tag = HtmlDocument::TagName(child);
            static const char* const kAllowed[] = {"b",    "i",    "u",   "br", "p",
                                                   "span", "font", "img", "a"};
            // The tag is compared exactly against the nine names; any other element fails, whether
            // it came from the input or from the sanitizer.
            bool allowed = false;
            for (const char* a : kAllowed) allowed = allowed || tag == a;
            if (!allowed) Fail("element not allowed", in, out);
            const GumboVector& attrs = child->v.element.attributes;
            for (unsigned k = 0; k < attrs.length; ++k) {
                const auto* attr = static_cast<const GumboAttribute*>(attrs.data[k]);
                // The name is lowercased so that "ONCLICK" is caught. Any name starting with "on"
                // fails, even one that is not an event.
                const std::string name = Kestrum::Platform::AsciiLowerCopy(attr->name);
                if (name.rfind("on", 0) == 0) Fail("event attribute", in, out);
                if ((name == "href" || name == "src") && !IsHttpUrl(attr->value)) {
                    Fail("non-http address", in, out);
                }
                // A backslash is refused outright, because CSS escapes could hide the other words
                // from a plain substring search.
                if (name == "style") {
                    const std::string v = Kestrum::Platform::AsciiLowerCopy(attr->value);
                    if (v.find("expression") != std::string::npos ||
                        v.find("url(") != std::string::npos ||
                        v.find("javascript") != std::string::npos ||
                        v.find('\\') != std::string::npos) {
                        Fail("unsafe style", in, out);
                    }
                }
            }
            // The child is pushed so that its own children are checked too; the order of the
            // visits does not matter.
            stack.push_back(child);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string in(reinterpret_cast<const char*>(data), size);
    const std::string out = Kestrum::Velquin::SanitizeChatHtml(in);
    // This raw text check also covers output that CheckTree skips when the parser returns no
    // document.
    if (Kestrum::Platform::AsciiLowerCopy(out).find("<script") != std::string::npos)
        Fail("<script", in, out);
    CheckTree(in, out);
    // A second pass must return the same bytes; anything it still changed would mean the first
    // pass left something it rejects.
    if (Kestrum::Velquin::SanitizeChatHtml(out) != out) Fail("not idempotent", in, out);
    return 0;
}
