#pragma once
#include <stdexcept>

namespace Kestrum::Velquin {

// Thrown by PushFile's constructor when the file cannot be pushed: it is missing, not a
// regular file, cannot be opened for reading, or is 2 GiB or larger (its size would not fit
// the request's signed 32-bit size). No command is made.
class PushFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Kestrum::Velquin
