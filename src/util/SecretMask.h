#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace Kestrum::Velquin {

// A URL, query, cookie or request text fit for the log: the values of password,
// oldPassword, newPassword, hashcode, token, vcode, pass, sessionID, HttpSession and
// jsessionid (keys compared without regard to case, standing at the start or after a
// character that is no part of a name) become "***". Only the value is replaced: a value
// in quotes keeps its quotes; any other one runs to "&", a blank, a quote or an angle
// bracket, or to a ";" that ends a cookie value (a path parameter such as ";jsessionid="
// also ends at ";" or "?"); whatever ends it stays. The remote-assistance value after
// "remotoid" (written without "=") is masked up to "&" or a blank.
std::string MaskSecrets(std::string_view text);

// An XML answer fit for the log: the content of each element named like one of those
// keys (for example "<sessionid>"), up to its end tag, becomes "***" (inside the brackets
// when the content is one CDATA section).
std::string MaskSecretElements(std::string_view xml);

// A reply of the server fit for the log: MaskSecretElements, then MaskSecrets (which also
// masks attributes named like the keys).
std::string MaskReply(std::string_view reply);

// MaskReply without a copy of a reply that holds nothing to mask: Text() is then the reply
// itself, which must stay unchanged while it is used. Serves every log line of one reply.
class MaskedText {
public:
    MaskedText() = default;
    explicit MaskedText(std::string_view reply);

    std::string_view Text() const { return masked_ ? std::string_view(*masked_) : source_; }
    // True when something was masked (Text() is a copy).
    bool Masked() const { return masked_.has_value(); }
    // True when this was made of exactly these bytes (the same place and length).
    bool IsOf(std::string_view reply) const {
        return reply.data() == source_.data() && reply.size() == source_.size();
    }

private:
    std::string_view source_;
    std::optional<std::string> masked_;
};

}  // namespace Kestrum::Velquin
