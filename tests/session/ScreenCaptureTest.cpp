/*
 * Tests the screen-capture helpers on their own: desktop geometry built from screen rectangles and
 * drag selections, JPEG writing checked by decoding the written file, and naming and reserving
 * capture files in a temporary folder. The table-driven tests run each row under SCOPED_TRACE, so
 * a failure names its row. The JPEG test rebuilds the expected quantization table with libjpeg's
 * scaling rule and compares it with the table read back from the file. This checks the quality
 * setting without depending on the exact image bytes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "session/ScreenCapture.h"
#include "support/JpegDecode.h"
#include "support/TestSupport.h"

using namespace Kestrum::Velquin;
using namespace Kestrum::Velquin::ScreenCapture;

namespace {

// VirtualDesktop should return the bounding box of the non-empty screens, and PlaceInDesktop a
// screen's origin minus the desktop origin. For example, a screen at (-1280, 56) in a desktop that
// starts at (-1280, 0) lands at (0, 56), and the primary screen lands at (1280, 0).
TEST(ScreenCaptureGeometry, TheCaptureCoversEveryScreenOfTheDesktop) {
    struct Row {
        const char* name;
        std::vector<Rect> screens;
        Rect desktop;
        std::vector<Point> places;  // of each screen in the picture
    };
    const Row rows[] = {
        {"one screen", {{0, 0, 1920, 1080}}, {0, 0, 1920, 1080}, {{0, 0}}},
        {"a second screen to the right",
         {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}},
         {0, 0, 3200, 1080},
         {{0, 0}, {1920, 0}}},
        {"a screen left of the primary",
         {{0, 0, 1920, 1080}, {-1280, 56, 1280, 1024}},
         {-1280, 0, 3200, 1080},
         {{1280, 0}, {0, 56}}},
        {"a screen above and a third to the right",
         {{0, 0, 1920, 1080}, {0, -900, 1600, 900}, {1920, 200, 1024, 768}},
         {0, -900, 2944, 1980},
         {{0, 900}, {0, 0}, {1920, 1100}}},
        {"an empty screen is skipped",
         {{0, 0, 800, 600}, {5000, 5000, 0, 0}},
         {0, 0, 800, 600},
         {{0, 0}, {5000, 5000}}},
        {"no screens", {}, {0, 0, 0, 0}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Rect desktop = VirtualDesktop(row.screens);
        EXPECT_EQ(desktop, row.desktop);
        // Every screen is placed, including the empty one that is left out of the bounds. Its
        // place is still taken relative to the desktop origin, so (5000, 5000) stays (5000, 5000).
        // The "no screens" row runs no iterations and checks only the zero desktop.
        for (size_t i = 0; i < row.screens.size(); ++i)
            EXPECT_EQ(PlaceInDesktop(desktop, row.screens[i]), row.places[i]) << i;
    }
}

// Selection turns the two corners into a top-left point plus width and height, so all three drag
// directions give one rectangle. ClipTo intersects with a picture of the given size that starts at
// 0,0. For example, {-10,-10,50,50} spans -10..40, which clips to 0..30 in a 30x30 picture.
TEST(ScreenCaptureGeometry, TheSelectionIsTheSameWhicheverWayItIsDraggedAndIsClipped) {
    EXPECT_EQ(Selection({10, 20}, {110, 70}), (Rect{10, 20, 100, 50}));
    EXPECT_EQ(Selection({110, 70}, {10, 20}), (Rect{10, 20, 100, 50}));
    EXPECT_EQ(Selection({110, 20}, {10, 70}), (Rect{10, 20, 100, 50}));
    EXPECT_TRUE(Selection({5, 5}, {5, 5}).Empty()) << "a click selects nothing";
    EXPECT_EQ(ClipTo({-10, -10, 50, 50}, 30, 30), (Rect{0, 0, 30, 30}));
    EXPECT_EQ(ClipTo({10, 10, 50, 50}, 30, 100), (Rect{10, 10, 20, 50}));
    EXPECT_TRUE(ClipTo({40, 40, 10, 10}, 30, 30).Empty());
}

// libjpeg's standard luminance table scaled to `quality`, as jpeg_set_quality does.
std::vector<unsigned> ScaledLuminance(int quality) {
    static const unsigned base[64] = {16,  11,  10,  16,  24, 40, 51,  61,  12,  12,  14,  19,  26,
                                      58,  60,  55,  14,  13, 16, 24,  40,  57,  69,  56,  14,  17,
                                      22,  29,  51,  87,  80, 62, 18,  22,  37,  56,  68,  109, 103,
                                      77,  24,  35,  55,  64, 81, 104, 113, 92,  49,  64,  78,  87,
                                      103, 121, 120, 101, 72, 92, 95,  98,  112, 100, 103, 99};
    // The scale is a percentage. Below quality 50 it is 5000/quality, otherwise 200-2*quality, so
    // quality 90 gives 20 and quality 25 gives 200.
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    std::vector<unsigned> table;
    // The file stores the table in zigzag order; compare as sorted multisets.
    for (unsigned q : base) {
        // Each entry is rounded to the nearest percent: with scale 20, an entry of 50 becomes
        // (50*20+50)/100 = 10. The clamp to 1..255 keeps every entry non-zero and within an 8-bit
        // table.
        long v = (static_cast<long>(q) * scale + 50) / 100;
        table.push_back(static_cast<unsigned>(std::clamp(v, 1L, 255L)));
    }
    std::sort(table.begin(), table.end());
    return table;
}

TEST(ScreenCaptureJpeg, APictureIsWrittenAsBaselineQuality90InBothPixelLayouts) {
    Kestrum::Test::TempProgramFolder folder;
    const int width = 64, height = 48;
    // A left half red, right half blue picture, in both layouts.
    std::vector<uint8_t> rgb, bgrx;
    // The RGB buffer packs 3 bytes per pixel and the BGRX buffer 4, with the pad byte set to 255.
    // Neither has padding at row ends, so bytesPerLine below is exactly width*3 or width*4.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool left = x < width / 2;
            const uint8_t r = left ? 220 : 10, g = 30, b = left ? 10 : 220;
            rgb.insert(rgb.end(), {r, g, b});
            bgrx.insert(bgrx.end(), {b, g, r, 255});
        }
    struct Row {
        const char* name;
        const std::vector<uint8_t>& pixels;
        int bytesPerLine;
        PixelLayout layout;
    };
    for (const Row& row : {Row{"rgb", rgb, width * 3, PixelLayout::Rgb},
                           Row{"bgrx", bgrx, width * 4, PixelLayout::Bgrx}}) {
        SCOPED_TRACE(row.name);
        // Each layout writes its own file, so the two results are decoded independently.
        const std::string path = folder.File(std::string(row.name) + ".JPEG");
        std::string error;
        ASSERT_TRUE(WriteJpeg(path, row.pixels.data(), width, height, row.bytesPerLine, row.layout,
                              kJpegQuality, &error))
            << error;
        Kestrum::Test::DecodedJpeg d = Kestrum::Test::DecodeJpeg(path);
        EXPECT_EQ(d.width, width);
        EXPECT_EQ(d.height, height);
        EXPECT_FALSE(d.progressive);
        std::sort(d.luminanceTable.begin(), d.luminanceTable.end());
        EXPECT_EQ(d.luminanceTable, ScaledLuminance(90));
        // Colours survive: a pixel well inside each half.
        auto at = [&](int x, int y, int c) {
            return d.rgb[(static_cast<size_t>(y) * width + x) * 3 + c];
        };
        // Columns 8 and 56 lie well away from the colour edge at column 32. The tolerance of 12
        // absorbs the loss from JPEG compression.
        EXPECT_NEAR(at(8, 24, 0), 220, 12);
        EXPECT_NEAR(at(8, 24, 2), 10, 12);
        EXPECT_NEAR(at(56, 24, 0), 10, 12);
        EXPECT_NEAR(at(56, 24, 2), 220, 12);
    }
    // A folder that does not exist: the reason, no crash.
    std::string error;
    EXPECT_FALSE(WriteJpeg(folder.File("missing/x.JPEG"), rgb.data(), width, height, width * 3,
                           PixelLayout::Rgb, kJpegQuality, &error));
    EXPECT_NE(error.find("missing/x.JPEG"), std::string::npos) << error;
    // A zero width must also fail. Only the return value is checked here, not the error text.
    EXPECT_FALSE(WriteJpeg(folder.File("empty.JPEG"), rgb.data(), 0, height, 0, PixelLayout::Rgb,
                           kJpegQuality, &error));
}

TEST(ScreenCaptureFiles, TwoCapturesInOneSecondKeepBothPictures) {
    Kestrum::Test::TempProgramFolder folder;
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 11;
    time.tm_mday = 3;
    time.tm_hour = 9;
    time.tm_min = 5;
    time.tm_sec = 7;
    // A counter of 0 gives the bare timestamp name; a non-zero counter is appended after a dash.
    EXPECT_EQ(CaptureFileName(time, 0), "2026-12-03--09-05-07.JPEG");
    EXPECT_EQ(CaptureFileName(time, 2), "2026-12-03--09-05-07-2.JPEG");
    std::string error;
    // The reservation creates the file, as the exists check below confirms. The second call for
    // the same second therefore finds the name taken and gets the -1 name instead of reusing the
    // first file.
    const auto first = ReserveCaptureFile(folder.Path(), time, &error);
    const auto second = ReserveCaptureFile(folder.Path(), time, &error);
    ASSERT_TRUE(first && second) << error;
    EXPECT_EQ(*first, folder.File("2026-12-03--09-05-07.JPEG"));
    EXPECT_EQ(*second, folder.File("2026-12-03--09-05-07-1.JPEG"));
    EXPECT_TRUE(std::filesystem::exists(*first));
    // A folder that is missing gives the reason and no path.
    EXPECT_FALSE(ReserveCaptureFile(folder.File("none"), time, &error));
    EXPECT_NE(error.find("none"), std::string::npos) << error;
}

}  // namespace
