// velquin_weblauncher: the program the web engine starts for each of its helper processes
// (the console points the engine at it, see WebEngineHelpers.h). It gives itself the
// processors named by VELQUIN_WEBENGINE_CPUS (those the console was started with) and then
// becomes the engine's own helper program, VELQUIN_WEBENGINE_PROCESS, with the same
// arguments, environment and open files. A helper inherits the processors of the thread
// that starts it, and the console's threads are bound to the first processor: without this
// step every page of every console would run there too.
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/ProcessorBinding.h"

int main(int, char** argv) {
    const char* helper = std::getenv("VELQUIN_WEBENGINE_PROCESS");
    if (!helper || !*helper) {
        std::fprintf(stderr, "velquin_weblauncher: VELQUIN_WEBENGINE_PROCESS is not set\n");
        return 127;
    }
    // A list that cannot be read leaves the processors as they are: the helper still runs.
    cpu_set_t set;
    const char* cpus = std::getenv("VELQUIN_WEBENGINE_CPUS");
    if (cpus && Kestrum::Platform::ReadProcessorList(cpus, set))
        ::sched_setaffinity(0, sizeof set, &set);
    argv[0] = const_cast<char*>(helper);
    ::execv(helper, argv);
    std::perror("velquin_weblauncher: cannot start the web engine's helper");
    return 127;
}
