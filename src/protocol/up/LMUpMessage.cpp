/*
 * Defines the base defaults: the virtual destructor, an empty request path and a field-less GET
 * form.
 */
#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

LMUpMessage::~LMUpMessage() = default;

std::string LMUpMessage::GetUrl() const {
    return {};
}

UpForm LMUpMessage::GetForm() const {
    return {};
}

}  // namespace Kestrum::Velquin
