#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// Makes the message object for a type code. The classes of this library are built in; the
// canned-knowledge libraries (816, 827, 834, 847, 848) and the customer-record results
// (836, 837) live in higher layers and register their classes at start-up.
class DownMessageFactory {
public:
    using Creator = std::function<std::unique_ptr<LMDownMessage>()>;

    // A new, empty object of the class of `tp`; null for a code without a class (845 and
    // every code neither built in nor registered).
    static std::unique_ptr<LMDownMessage> Create(int32_t tp);

    // Adds the class of a code that is not built in. Returns false (and changes nothing)
    // for a built-in code and for 845, whose elements are always dropped.
    static bool Register(int32_t tp, Creator creator);
    // Removes a registered class (tests).
    static void Unregister(int32_t tp);

    // The codes whose elements of one batch all go into one object.
    static bool IsGroupCode(int32_t tp);
    // The library codes that are posted to the main window instead of sent.
    static bool IsPostedCode(int32_t tp);
};

// Shorthand for DownMessageFactory::Create.
inline std::unique_ptr<LMDownMessage> CreateDownMessage(int32_t tp) {
    return DownMessageFactory::Create(tp);
}

}  // namespace Kestrum::Velquin
