// The GL driver check of the test programs knows a driver by its own file, wherever the
// checkout or the build lies.
#include <gtest/gtest.h>

#include <string>

#include "GlDriver.h"

namespace {

using Kestrum::Test::GlDriverInMapsLine;

TEST(GlDriverInMapsLine, KnowsTheDriverByItsOwnFile) {
    // A line of /proc/<pid>/maps up to its file, as the kernel pads it.
    const std::string mapped = "7f5c4a200000-7f5c4a3d6000 r-xp 001d6000 fe:00 332600     ";
    const std::string lib = "/usr/lib/x86_64-linux-gnu/";
    struct Case {
        std::string line;
        std::string driver;  // empty: no driver
    };
    const Case cases[] = {
        // Mesa's DRI drivers, its GLX and EGL vendor libraries, and another vendor's.
        {mapped + lib + "dri/swrast_dri.so", lib + "dri/swrast_dri.so"},
        {mapped + lib + "dri/kms_swrast_dri.so", lib + "dri/kms_swrast_dri.so"},
        {mapped + lib + "libGLX_mesa.so.0.0.0", lib + "libGLX_mesa.so.0.0.0"},
        {mapped + lib + "libEGL_mesa.so.0.0.0", lib + "libEGL_mesa.so.0.0.0"},
        {mapped + lib + "libGLX_nvidia.so.535.183.01", lib + "libGLX_nvidia.so.535.183.01"},
        // A driver upgraded on disk while the test ran.
        {mapped + lib + "dri/swrast_dri.so (deleted)", lib + "dri/swrast_dri.so"},
        // A checkout or build below a folder named "dri".
        {mapped + "/home/x/dri/velquin/build-asan/tests/velquin_ui_tests", ""},
        {mapped + "/tmp/dri/wt/build-asan/src/velquin", ""},
        // What every Qt program maps without a driver: the GL dispatchers and Qt's GL.
        {mapped + lib + "libGLX.so.0.0.0", ""},
        {mapped + lib + "libEGL.so.1.1.0", ""},
        {mapped + lib + "libGLdispatch.so.0.0.0", ""},
        {mapped + lib + "libQt6OpenGL.so.6.4.2", ""},
        // Lines without a file.
        {"7fff7000-8fff7000 rw-p 00000000 00:00 0 ", ""},
        {"7ffc1d5e0000-7ffc1d601000 rw-p 00000000 00:00 0          [stack]", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(GlDriverInMapsLine(c.line), c.driver) << c.line;
}

}  // namespace
