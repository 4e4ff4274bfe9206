#pragma once

namespace Kestrum::Velquin {

// Opens the desktop's own network (proxy) settings: GNOME's or KDE's, whichever is
// installed; nothing happens without either. True when one was started.
bool OpenDesktopNetworkSettings();

}  // namespace Kestrum::Velquin
