#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace Kestrum::Velquin {

// Builds the path and query of one up-command: the servlet, "?cmd=" and the code, then one
// "&key=value" per key in the order they are added, each value in the encoding its key
// names. Every encoding keeps a value inside its key: none can add or change a key.
class UpQuery {
public:
    static constexpr std::string_view kOperatorServer = "/OperatorServer";
    static constexpr std::string_view kOperatorManagerServer = "/OperatorManagerServer";
    static constexpr std::string_view kCBServer = "/CBServer";

    // "<servlet>?cmd=<code>".
    UpQuery(std::string_view servlet, int32_t code);

    // "cmd=<code>" alone, for the file push whose pusher writes servlet and "?" itself.
    static UpQuery WithoutServlet(int32_t code);

    // An ID, phone number, time stamp or URL: its GBK bytes, copied as they are except for
    // the bytes that would end or restructure the value (see EscapeAsIs).
    UpQuery& AsIs(std::string_view key, std::string_view value);
    // A free text: UrlEncodeUtf8.
    UpQuery& Utf8(std::string_view key, std::string_view text);
    // A number in decimal, "-" when negative.
    UpQuery& Decimal(std::string_view key, int64_t value);
    // A boolean as "1" or "0".
    UpQuery& Flag(std::string_view key, bool value);
    // The form encoding of the text's GBK bytes (see FormEncodeGbk).
    UpQuery& Form(std::string_view key, std::string_view text);
    // A key written directly followed by its value, without "=": the value must already be
    // safe for a query (digits, Base64).
    UpQuery& Bare(std::string_view key, std::string_view value);

    const std::string& Str() const { return text_; }

    // "As is" values: every byte stays as it is except "#", "%", "&", "+", "=", bytes below
    // 0x21 (blank and control characters) and bytes from 0x7F on, which become "%XX"
    // (upper-case hex), so that the server reads back exactly the original value and the
    // value cannot add query keys. Ordinary IDs, numbers and addresses stay byte-identical.
    static std::string EscapeAsIs(std::string_view value);

    // The form encoding of the text's GBK bytes: letters, digits and ! $ ' ( ) * - . @ _
    // copied, the blank as "+", every other byte as "%XX" (upper-case hex).
    static std::string FormEncodeGbk(std::string_view text);

private:
    explicit UpQuery(std::string start) : text_(std::move(start)) {}
    void Key(std::string_view key);

    std::string text_;
};

}  // namespace Kestrum::Velquin
