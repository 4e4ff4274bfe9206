#pragma once
#include <string_view>

namespace Kestrum::Velquin {

// Logs a step of the program's end after a request to end it (a signal): "<step> +<ms> ms"
// under the tag "Quit", the milliseconds counted from the request. Nothing without one.
void LogQuitStep(std::string_view step);

}  // namespace Kestrum::Velquin
