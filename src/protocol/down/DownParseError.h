#pragma once
#include <stdexcept>
#include <string>

namespace Kestrum::Velquin {

// The error that ends the parse of a server message: a number that does not convert, an
// element text that is not plain text, a missing child, a document that does not load.
// The text is the message that the log lines and the warnings show.
class DownParseError : public std::runtime_error {
public:
    explicit DownParseError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace Kestrum::Velquin
