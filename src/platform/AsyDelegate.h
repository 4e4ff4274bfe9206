#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "platform/MessageTarget.h"
#include "platform/Payload.h"

namespace Kestrum::Platform {

// The result of a one-shot worker on its way to the dialog that asked for the work: the
// name of the dialog's handler, a value and an owned payload. It travels as the payload of
// window message 1924; the dialog calls the handler of that name with (value, payload)
// and frees both, also when no handler has that name.
struct AsyDelegate {
    AsyDelegate(std::string name_, std::intptr_t value_, Payload payload_)
        : name(std::move(name_)), value(value_), payload(std::move(payload_)) {}

    std::string name;
    // Wide enough for the sender's address, which the proxy tester passes here.
    std::intptr_t value = 0;
    Payload payload;
};

// Builds the delegate and posts it to `target` as window message 1924 (wparam 0). Meant to
// be called from a worker's closure; false (and everything freed) when the dialog is gone.
inline bool PostAsyDelegate(MessageTarget& target, std::string name, std::intptr_t value,
                            Payload payload) {
    auto delegate = std::make_unique<AsyDelegate>(std::move(name), value, std::move(payload));
    return target.Post(Message(Msg::kAsyDelegate, std::move(delegate)));
}

}  // namespace Kestrum::Platform
