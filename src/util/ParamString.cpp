/*
 * Replaces placeholders in the stored text through ReplaceAll, returning the object so calls
 * chain.
 */
#include "util/ParamString.h"

#include "util/HtmlHelpers.h"

namespace Kestrum::Util {

ParamString& ParamString::Replace(std::string_view placeholder, std::string_view value) {
    text_ = Velquin::ReplaceAll(text_, placeholder, value);
    return *this;
}

}  // namespace Kestrum::Util
