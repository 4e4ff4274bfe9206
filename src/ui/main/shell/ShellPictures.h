#pragma once
// How the window wires this: the tray, the status bar and the tool button "我的状态" take
// their pictures from here; nothing to wire.
#include <QIcon>

namespace Kestrum::Velquin::ShellPictures {

// The still tray set: one picture per own status (0 offline, 1 online, 2 busy, 3 away,
// 4 hidden); other values show the offline picture.
QIcon TrayStatus(int status);
// The cycling tray set shown while something new waits (frames 0 and 1, every 400 ms).
constexpr int kCyclingFrames = 2;
QIcon TrayCycling(int frame);
// The network-state button: 0 disconnected, 1 very good, 2 good, 3 poor.
QIcon NetState(int image);

}  // namespace Kestrum::Velquin::ShellPictures
