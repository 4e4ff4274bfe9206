#include "net/LoginDoneEventArgs.h"

namespace Kestrum::Velquin {

void LoginDoneEventArgs::ClearFlags() {
    success = false;
    oldClient = false;
    isAdmin = false;
    isHidden = false;
}

}  // namespace Kestrum::Velquin
