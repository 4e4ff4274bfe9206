#include <cstdlib>

// Qt tests run without a display, and the web engine's sandbox does not start as root;
// both are set before main() unless the caller chose otherwise.
namespace {
const bool kEnvironmentSet = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    return true;
}();
}  // namespace
