/*
 * Checks how NoticeDispatcher turns an event number, header, data and sender into a balloon and a
 * sound, and how TNotifyList reads, writes and defaults the two [Alert] texts, which hold one
 * pop-up line and one audio line per event. The fixture wires a Balloon_S over recording windows,
 * a recording sound player and an AlertConfig on a temporary Config.ini into the dispatcher. A
 * test can then set the alert texts, fire events and compare what was shown and played.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/AlertConfig.h"
#include "config/NoticeEvents.h"
#include "config/TextList.h"
#include "notices/Balloon_S.h"
#include "notices/NoticeDispatcher.h"
#include "notices/TNotifyList.h"
#include "support/RecordingNotices.h"
#include "support/TestSupport.h"

namespace Kestrum::Velquin {
namespace {

using Balloon::BalloonNotice;
using Item = TNotifyList::TNotifyItem;

// Ends every line with CRLF, the last one too, so {"1", "2"} gives "1\r\n2\r\n", the form the
// alert texts are stored in.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return text;
}

// Members are built in declaration order: alert needs folder's file, and dispatcher needs balloon,
// player and alert, so moving a member above what it uses would hand it an unbuilt object.
class NoticeDispatch : public ::testing::Test {
protected:
    Kestrum::Test::TempProgramFolder folder;
    AppConfig::AlertConfig alert{Platform::IniFile(folder.File("Config.ini"))};
    Kestrum::Test::RecordingBalloonWindows windows;
    Balloon::Balloon_S balloon{windows, [](std::string_view) {}};
    Kestrum::Test::RecordingSoundPlayer player;
    NoticeDispatcher dispatcher{balloon, player, alert};
};

// No alert texts are written here, so each event is shown and plays "res:On" followed by its own
// event name.
TEST_F(NoticeDispatch, DefaultsShowAndPlayTheEventsOwnSound) {
    dispatcher.NotifyEvent(7, "访客: a 请求对话。", "7", "");
    dispatcher.NotifyEvent(3, "访客进入网站", "", "");
    EXPECT_EQ(windows.shown, (std::vector<BalloonNotice>{{1, 7, "", "访客: a 请求对话。", "7"},
                                                         {0, 3, "", "访客进入网站", ""}}));
    EXPECT_EQ(player.played, (std::vector<std::string>{"res:OnVisitorWaitForChatting",
                                                       "res:OnVisitorVisitingWeb"}));
}

// The two event 17 calls differ only in header, data and sender, yet the second shows as type 19
// and plays res:OnOperatorSendMsgToMe; event 7 with data "18" shows as type 18 but keeps event 7's
// sound.
TEST_F(NoticeDispatch, FilesAndRemindersTakeTheirTypes) {
    dispatcher.NotifyEvent(17, "访客 A", "a.txt", "v1");
    dispatcher.NotifyEvent(17, "客服 B", "b.txt", "op1");
    dispatcher.NotifyEvent(7, "有新的任务，请及时处理。", "18", "");
    ASSERT_EQ(windows.shown.size(), 3u);
    EXPECT_EQ(windows.shown[0], (BalloonNotice{1, 17, "v1", "访客 A", "a.txt"}));
    EXPECT_EQ(windows.shown[1], (BalloonNotice{1, 19, "op1", "客服 B", "b.txt"}));
    EXPECT_EQ(windows.shown[2].type, 18);
    EXPECT_EQ(player.played,
              (std::vector<std::string>{"res:OnVisitorSendMsgToMe", "res:OnOperatorSendMsgToMe",
                                        "res:OnVisitorWaitForChatting"}));
}

// Traced per event: 0 has pop-up "2" and a file sound, so only file:/tmp/a.wav plays; 1 has pop-up
// "x" and type 1, so only its built-in sound plays; 2 with an unreadable audio line and 3 with
// type 9 are shown but silent.
TEST_F(NoticeDispatch, SettingsDecidePopupAndSound) {
    std::vector<std::string> popups(17, "1"), audios(17, "AudioType=0__OnX");
    popups[0] = "2";
    audios[0] = "AudioType=2__/tmp/a.wav";
    popups[1] = "x";
    audios[1] = "AudioType=1__OnMyTransferRefused";
    audios[2] = "garbage";
    audios[3] = "AudioType=9__x";
    alert.SetPopups(Lines(popups));
    alert.SetAudios(Lines(audios));
    for (int i = 0; i < 4; ++i) dispatcher.NotifyEvent(i, "h", "d", "");
    EXPECT_EQ(windows.shown.size(), 2u);  // events 2 and 3
    EXPECT_EQ(player.played,
              (std::vector<std::string>{"file:/tmp/a.wav", "res:OnMyTransferRefused"}));
    // A section cut short: the events without lines show and play nothing.
    alert.SetPopups("1\r\n");
    alert.SetAudios("");
    windows.shown.clear();
    player.played.clear();
    dispatcher.NotifyEvent(5, "h", "", "");
    // Negative and too-large event numbers, outside the 17 lines, also show and play nothing.
    dispatcher.NotifyEvent(-3, "h", "", "");
    dispatcher.NotifyEvent(40, "h", "", "");
    EXPECT_TRUE(windows.shown.empty());
    EXPECT_TRUE(player.played.empty());
}

// Reading the [Alert] texts into the dialog's list.
TEST(NotifyList, ReadsEachItemFromItsTwoLines) {
    // One pop-up line and one audio line, with the item TNotifyList must make of them; for example
    // "0" with "AudioType=2__/s/x.wav" gives type 2, the path and no sound name, while the padded
    // " 1 " reads as off.
    struct Row {
        std::string popup, audio;
        Item item;
    };
    const std::vector<Row> rows = {
        {"1", "AudioType=1__OnA", {true, true, 1, "", "OnA"}},
        {"2", "AudioType=0__OnA", {false, false, 0, "", "OnA"}},
        {"1", "AudioType=2__/s/x.wav", {true, true, 2, "/s/x.wav", ""}},
        {"0", "AudioType=2__/s/x.wav", {true, false, 2, "/s/x.wav", ""}},
        // No known sound form: the audio type stays the pop-up line's number.
        {"1", "garbage", {true, true, 1, "", ""}},
        {"2", "", {true, false, 2, "", ""}},
        {"0", "AudioType=", {false, false, 0, "", ""}},
        // A pop-up line that is no number reads as off.
        {"yes", "AudioType=0__OnA", {false, false, 0, "", "OnA"}},
        {"yes", "junk", {false, false, 0, "", ""}},
        {" 1 ", "AudioType=1__", {true, false, 1, "", ""}},
    };
    for (const Row& row : rows) {
        TNotifyList list(row.popup + "\r\n", row.audio + "\r\n");
        EXPECT_EQ(list.Items()[0], row.item) << row.popup << " / " << row.audio;
        EXPECT_EQ(list.Items().size(), 17u);
    }
}

TEST(NotifyList, WritesWhatTheDialogShows) {
    TNotifyList list(Lines(std::vector<std::string>(20, "1")), "");  // extra lines ignored
    ASSERT_EQ(list.Items().size(), 17u);
    list.Items()[0] = {true, true, 0, "", "OnA"};         // sound on with type 0 → built-in
    list.Items()[1] = {false, false, 2, "/s/x.wav", ""};  // file switched off keeps its path
    list.Items()[2] = {true, false, 2, "/s/x.wav", "OnC"};
    list.Items()[3] = {false, true, 1, "", "OnD"};
    // The pop-up line written is "1" where an item's second flag is set and "2" where it is clear,
    // which gives 1, 2, 2, 1 for the first four items.
    const std::string popups = list.PopupText();
    const std::string audios = list.AudioText();
    EXPECT_EQ(popups.substr(0, 12), "1\r\n2\r\n2\r\n1\r\n");
    const auto lines = AppConfig::SplitLines(audios);
    ASSERT_EQ(lines.size(), 17u);
    // Traced: a clear first flag writes type 0 but keeps the path or name; a set flag keeps the
    // type, type 2 writes the path even when a name is set, and the untouched fifth item writes
    // "AudioType=1__".
    EXPECT_EQ(
        std::vector<std::string>(lines.begin(), lines.begin() + 5),
        (std::vector<std::string>{"AudioType=1__OnA", "AudioType=0__/s/x.wav",
                                  "AudioType=2__/s/x.wav", "AudioType=0__OnD", "AudioType=1__"}));
    // Producing the texts also raised item 0's type from 0 to 1 in the list itself.
    EXPECT_EQ(list.Items()[0].audioType, 1);
}

TEST(NotifyList, DefaultsAndMissingSection) {
    TNotifyList defaults = TNotifyList::Defaults();
    Kestrum::Test::TempProgramFolder folder;
    AppConfig::AlertConfig alert{Platform::IniFile(folder.File("Config.ini"))};
    defaults.Save(alert);
    const auto popups = AppConfig::SplitLines(alert.GetPopups());
    const auto audios = AppConfig::SplitLines(alert.GetAudios());
    ASSERT_EQ(popups.size(), 17u);
    // Defaults differ per event: event 0 pops up with built-in sound type 1, while event 1 has
    // pop-up "2" and type 0.
    EXPECT_EQ(audios[0], "AudioType=1__OnOperatorTransferChatToMe");
    EXPECT_EQ(popups[0], "1");
    EXPECT_EQ(audios[1], "AudioType=0__OnMyTransferRefused");
    EXPECT_EQ(popups[1], "2");
    // A settings file without the section: every event on with its own sound.
    AppConfig::AlertConfig fresh{Platform::IniFile(folder.File("Other.ini"))};
    TNotifyList read(fresh.GetPopups(), fresh.GetAudios());
    // The expected sound name is "On" plus kNoticeEventNames[i], so that table's order must match
    // the event numbers.
    for (size_t i = 0; i < 17; ++i)
        EXPECT_EQ(read.Items()[i],
                  (Item{true, true, 1, "", "On" + std::string(AppConfig::kNoticeEventNames[i])}));
}

}  // namespace
}  // namespace Kestrum::Velquin
