#include "app/Startup.h"

namespace Kestrum::Velquin {

// The self-update check and the login window are separate modules that are not part of
// this build yet; until they are, no update is offered and the login window counts as
// closed without OK, so the entry ends normally after the session object.

bool RunStartupUpdateCheck() {
    return false;
}

bool RunLoginWindow() {
    return false;
}

void CreateMainWindows() {}

}  // namespace Kestrum::Velquin
