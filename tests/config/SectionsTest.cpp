/*
 * Tests the per-section config classes. Each is built from the fixture's Ini(), reads its section
 * then, and writes that section back with Save. The cases show the defaults for missing keys, how
 * stored text becomes values, and the exact text Save writes, including values that cannot be
 * parsed.
 */
#include <gtest/gtest.h>

#include "ConfigFixture.h"
#include "config/AlertConfig.h"
#include "config/EvalueConfig.h"
#include "config/FilterConfig.h"
#include "config/FunctionConfig.h"
#include "config/HotKeyConfig.h"
#include "config/NoticeEvents.h"
#include "config/PopupConfig.h"
#include "config/SoundConfig.h"
#include "config/TextList.h"
#include "config/ViewConfig.h"

using namespace Kestrum::Velquin::AppConfig;

namespace {

using V = std::vector<std::string>;

class SectionsTest : public Kestrum::Test::ConfigFixture {};

// The value is split at commas and one trailing comma is dropped. An empty value gives no titles,
// while ",," gives two empty titles. A missing key gives the two default columns.
TEST_F(SectionsTest, GridSortListIsLinesInMemoryAndCommasInTheFile) {
    struct Case {
        const char* stored;  // nullptr: no key
        V lines;
    } cases[] = {
        {nullptr, {"状态", "访客ID"}},
        {"状态,访客ID,次数", {"状态", "访客ID", "次数"}},
        {"状态,访客ID,次数,", {"状态", "访客ID", "次数"}},
        {"", {}},
        {",,", {"", ""}},
    };
    for (const auto& c : cases) {
        WriteConfig(c.stored ? std::string("[View]\nGridSortList=") + c.stored + "\n" : "");
        ViewConfig view(Ini());
        EXPECT_EQ(view.GetGridSortList(), c.lines) << (c.stored ? c.stored : "(none)");
        // Text loaded and left unchanged is written back as it was; with no key, the default list
        // is written.
        view.Save();  // unchanged text goes back unchanged
        EXPECT_EQ(Ini().ReadString("View", "GridSortList", "<absent>"),
                  c.stored ? c.stored : "状态,访客ID");
    }
    // The sort dialog stores lines, each with its line end: a trailing comma in the file
    // that loads as the same columns.
    ViewConfig view(Ini());
    // Each title is written followed by a comma.
    view.SetGridSortList({"状态", "访客ID", "次数"});
    view.Save();
    EXPECT_EQ(Ini().ReadString("View", "GridSortList", ""), "状态,访客ID,次数,");
    EXPECT_EQ(ViewConfig(Ini()).GetGridSortList(), (V{"状态", "访客ID", "次数"}));
    // A line break inside a title cannot reach the file.
    view.SetGridSortList({"a\nb"});
    view.Save();
    EXPECT_EQ(Ini().ReadString("View", "GridSortList", ""), "a,b,");
}

// Any stored value other than "0", including one that is not a number, reads true. Save writes
// only "1" or "0".
TEST_F(SectionsTest, FastSendStyleIsAnyNonZeroNumber) {
    struct Case {
        const char* stored;
        bool value;
        const char* written;
    } cases[] = {{"2", true, "1"}, {"0", false, "0"}, {"-1", true, "1"}, {"x", true, "1"}};
    for (const auto& c : cases) {
        WriteConfig(std::string("[HotKey]\nFastSendStyle=") + c.stored + "\n");
        HotKeyConfig hotKey(Ini());
        EXPECT_EQ(hotKey.GetFastSendStyle(), c.value) << c.stored;
        hotKey.Save();
        EXPECT_EQ(Ini().ReadString("HotKey", "FastSendStyle", ""), c.written);
    }
}

// Audios and Popups are each held as one text with a CRLF-ended line per event. Indexed keys such
// as Audios.1 replace that event's default.
TEST_F(SectionsTest, AlertTextsHoldOneLinePerEvent) {
    WriteConfig("[Alert]\nAudios.1=AudioType=0__\nPopups.16=0\n");
    AlertConfig alert(Ini());
    // Audios.0 keeps its default because only Audios.1 is in the file.
    const V audios = SplitLines(alert.GetAudios());
    ASSERT_EQ(audios.size(), kNoticeEventCount);
    EXPECT_EQ(audios[0], "AudioType=1__OnOperatorTransferChatToMe");
    EXPECT_EQ(audios[1], "AudioType=0__");
    EXPECT_EQ(alert.GetPopups(),
              "1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n"
              "1\r\n1\r\n1\r\n0\r\n");

    // A text of fewer lines leaves the other events at their defaults.
    alert.SetAudios("AudioType=2__/tmp/a.wav\r\nAudioType=0__\r\n");
    alert.SetPopups("0");
    alert.Save();
    const auto ini = Ini();
    EXPECT_EQ(ini.ReadString("Alert", "Audios.0", ""), "AudioType=2__/tmp/a.wav");
    EXPECT_EQ(ini.ReadString("Alert", "Audios.1", ""), "AudioType=0__");
    EXPECT_EQ(ini.ReadString("Alert", "Audios.16", ""), "AudioType=1__OnOperatorSendMsgToMe");
    EXPECT_EQ(ini.ReadString("Alert", "Popups.0", ""), "0");
    EXPECT_EQ(ini.ReadString("Alert", "Popups.16", ""), "1");
    EXPECT_FALSE(ini.ValueExists("Alert", "Audios.17"));
}

// Values are copied through. A popup value that is not a number falls back to its default of 1,
// and missing keys are written with their defaults.
TEST_F(SectionsTest, PopupAndSoundPassThrough) {
    WriteConfig(
        "[Popup]\nVisitorOffline=0\nSystemInfo=garbage\n"
        "[Sound]\nAdvertisement=C:\\ding.wav\n");
    PopupConfig popup(Ini());
    SoundConfig sound(Ini());
    popup.Save();
    sound.Save();
    const auto ini = Ini();
    EXPECT_EQ(ini.ReadString("Popup", "VisitorOffline", ""), "0");
    EXPECT_EQ(ini.ReadString("Popup", "SystemInfo", ""), "1");  // no number: the default
    EXPECT_EQ(ini.ReadString("Popup", "OperatorSendMsgToMe", ""), "1");
    EXPECT_EQ(ini.ReadString("Sound", "Advertisement", ""), "C:\\ding.wav");
    EXPECT_EQ(ini.ReadString("Sound", "VisitorWaitForChatting", ""),
              "Media\\Sound\\VisitrrWaitForChatting.WAV");
    EXPECT_EQ(ini.ReadString("Sound", "VisitorOffline", ""), "Media\\Sound\\VisitorOffline.WAV");
}

// Keys that have no getter, such as SearchType, are kept and written back. Getters with no key in
// the file return their defaults.
TEST_F(SectionsTest, EvalueKeepsKeysWithoutAccessors) {
    WriteConfig("[evalue]\nSearchType=3\nIsCloseSearchFaq=1\nchatendbeginevalue=1\n");
    EvalueConfig evalue(Ini());
    EXPECT_TRUE(evalue.GetChatEndBeginEvalue());
    EXPECT_TRUE(evalue.GetSplashWaitEvalueBox());
    evalue.Save();
    EXPECT_EQ(Ini().ReadString("evalue", "SearchType", ""), "3");
    EXPECT_EQ(Ini().ReadString("evalue", "IsCloseSearchFaq", ""), "1");
    WriteConfig("");
    // With an empty file, Save writes SearchType's default.
    EvalueConfig(Ini()).Save();
    EXPECT_EQ(Ini().ReadString("evalue", "SearchType", ""), "1");
}

// Filter flags that are missing from the file default to true.
TEST_F(SectionsTest, FilterDefaultsAndValues) {
    WriteConfig("[Filter]\nViewWaitFor=0\nViewTransferToOthers=0\n");
    FilterConfig filter(Ini());
    EXPECT_FALSE(filter.GetViewWaitFor());
    EXPECT_FALSE(filter.GetViewTransferToOthers());
    EXPECT_TRUE(filter.GetViewSurfer());
    EXPECT_TRUE(filter.GetViewOffline());
    filter.SetViewOffline(false);
    filter.Save();
    EXPECT_EQ(Ini().ReadString("Filter", "ViewOffline", ""), "0");
    EXPECT_EQ(Ini().ReadString("Filter", "ViewWaitFor", ""), "0");
}

// Only argv[1] is checked. If it contains "velquin:" in any case, anywhere in the text,
// Fun_WebLogin becomes true; otherwise it becomes false. With edition 5 the file's value is left
// as it is.
TEST_F(SectionsTest, WebLoginSwitchFollowsTheFirstArgument) {
    struct Case {
        std::vector<const char*> argv;
        int edition;
        bool fileValue;
        bool expected;
    } cases[] = {
        {{"velquin", "VELQUIN://login?x"}, 10, false, true},
        {{"velquin", "open Velquin:abc"}, 1, false, true},
        {{"velquin", "--other"}, 10, true, false},
        {{"velquin"}, 10, true, false},
        {{"velquin", "x", "velquin:second"}, 10, false, false},
        {{"velquin", "velquin:x"}, 5, false, false},  // edition 5 keeps the file's value
        {{"velquin"}, 5, true, true},
    };
    for (const auto& c : cases) {
        WriteConfig(std::string("[Function]\nFun_WebLogin=") + (c.fileValue ? "1" : "0") + "\n");
        FunctionConfig function(Ini());
        EXPECT_EQ(function.Fun_WebLogin, c.fileValue);
        function.ApplyCommandLine(static_cast<int>(c.argv.size()), c.argv.data(), c.edition);
        EXPECT_EQ(function.Fun_WebLogin, c.expected) << c.argv.back() << " " << c.edition;
    }
}

}  // namespace
