#pragma once
#include <string>
#include <string_view>

namespace Kestrum::Velquin {

// Page and document wrappers for chat HTML and chat-record XML, and tests of texts and
// record IDs. "Trimmed" removes control characters and blanks at both ends.
class VelquinHelper {
public:
    // The whole chat page around a chat-HTML body; it scrolls to its end when loaded.
    static std::string WrapChatHtml(std::string_view body);

    // A stored chat's XML with an XML declaration, a DOCTYPE that defines "nbsp" and a
    // style sheet from the chosen server ("/chatHtmlFiles/chatContentDetailForOperator.xsl").
    static std::string WrapChatDetailXml(std::string_view xml);

    // True when the trimmed text is not empty.
    static bool IsNotBlank(std::string_view text);

    // True when the trimmed ID is none of "", "0" and "-1".
    static bool IsValidChatID(std::string_view id);
    static bool IsValidContactID(std::string_view id);
};

}  // namespace Kestrum::Velquin
