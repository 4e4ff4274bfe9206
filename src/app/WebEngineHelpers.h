#pragma once

namespace Kestrum::Velquin {

// Points the web engine at velquin_weblauncher beside the executable for its helper
// processes (renderers, GPU), which then run on the processors the console was started
// with rather than on the first processor the console's own threads are bound to: they are
// no part of the console, and every page of every console on the machine would crowd that
// one processor. The launcher becomes the engine's own helper program, found as the engine
// finds it (QTWEBENGINEPROCESS_PATH, else Qt's folder of programs, else beside the
// executable). Without the launcher or the helper program nothing changes. Call once the
// application object exists, before the binding and before the first web view; false when
// nothing was changed.
bool StartWebHelpersUnbound();

}  // namespace Kestrum::Velquin
