#pragma once
#include <functional>
#include <initializer_list>
#include <string_view>

namespace Kestrum::Velquin {

// Logs a step of the program's end after a request to end it (a signal): "<step> +<ms> ms"
// under the tag "Quit", the milliseconds counted from the request. Nothing without one.
void LogQuitStep(std::string_view step);

// One step of an end that must not stop halfway: its name for the log and what it does.
struct EndStep {
    std::string_view name;
    std::function<void()> run;
};

// Runs `steps` in order, each on its own: a step that throws (anything) is logged as an
// error under `tag` with its name, and the next step runs. Then the standard streams are
// flushed and the process ends at once with `code`, without exit handlers or destructors.
[[noreturn]] void EndAfterSteps(std::string_view tag, std::initializer_list<EndStep> steps,
                                int code);

}  // namespace Kestrum::Velquin
