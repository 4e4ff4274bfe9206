/*
 * Tests of AutoResponseConfigurator, each in its own TempProgramFolder: the defaults and what the
 * first Save writes to Config.ini, values read back from a file, server-sent replies that change
 * the object but never the file, the bounds of GetMessage, and the process-wide instance saved by
 * Shutdown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/AutoResponseConfigurator.h"
#include "support/TestSupport.h"

using Kestrum::Platform::IniFile;
using Kestrum::Test::TempProgramFolder;
using Kestrum::Velquin::AutoResponseConfigurator;

namespace {

// The nine keys with their default values, in the order the first Save writes them; booleans are
// written as 0 or 1.
const std::string kAllKeys =
    "[AutoResponse]\nAutoPick=0\nAutoPickTimeout=30\nAutoWelcome=0\nWelcome=Welcome!\n"
    "AutoMessage=0\nAutoMessageTimeout=60\nMessage=Wait a moment,please!\nIsClearWaitTimer=1\n"
    "AutoResponseCount=3\n";

}  // namespace

TEST(AutoResponseConfigurator, DefaultsAndTheFirstSaveWritesNineKeysInOrder) {
    TempProgramFolder folder;
    folder.Write("Config.ini", "[General]\nFAQSearchType=1\n");
    {
        AutoResponseConfigurator config(IniFile(folder.File("Config.ini")));
        EXPECT_FALSE(config.AutoPick);
        EXPECT_EQ(config.AutoPickTimeout, 30);
        EXPECT_EQ(config.Welcome, "Welcome!");
        EXPECT_TRUE(config.IsClearWaitTimer);
        EXPECT_EQ(config.AutoResponseCount, 3);
        EXPECT_EQ(config.AutoMessageTimeout, 60);
        EXPECT_EQ(config.Message, "Wait a moment,please!");
        EXPECT_FALSE(config.IsServerManaged());
        config.Save();
        // The existing [General] section stays as it was, and the new section follows it after one
        // blank line.
        EXPECT_EQ(folder.Read("Config.ini"), "[General]\nFAQSearchType=1\n\n" + kAllKeys);
    }
    // A file with only three keys: the non-ASCII welcome must come back byte for byte, and "1"
    // must read as true.
    folder.Write("Config.ini",
                 "[AutoResponse]\nWelcome=您好 /微笑\nAutoMessage=1\n"
                 "AutoResponseCount=5\n");
    AutoResponseConfigurator config(IniFile(folder.File("Config.ini")));
    EXPECT_EQ(config.Welcome, "您好 /微笑");
    EXPECT_TRUE(config.AutoMessage);
    EXPECT_EQ(config.AutoResponseCount, 5);
}

// In memory the server's values win (count 2, timeout 15, clear false), yet Save still writes the
// local values (3, 60, true, "mine"), and AutoWelcome, which the server does not set, is saved as
// edited.
TEST(AutoResponseConfigurator, ServerRepliesStayInMemory) {
    TempProgramFolder folder;
    AutoResponseConfigurator config(IniFile(folder.File("Config.ini")));
    config.Message = "mine";
    config.ApplyServerReplies(true, {"first", "second", "third"}, 2, 15, false);
    EXPECT_TRUE(config.IsServerManaged());
    EXPECT_TRUE(config.AutoMessage);
    EXPECT_EQ(config.AutoResponseCount, 2);
    EXPECT_EQ(config.AutoMessageTimeout, 15);
    EXPECT_FALSE(config.IsClearWaitTimer);
    config.AutoWelcome = true;  // the dialog still edits the welcome line
    config.Save();
    IniFile ini(folder.File("Config.ini"));
    EXPECT_FALSE(ini.ReadBool("AutoResponse", "AutoMessage", true));
    EXPECT_EQ(ini.ReadInteger("AutoResponse", "AutoResponseCount", 0), 3);
    EXPECT_EQ(ini.ReadInteger("AutoResponse", "AutoMessageTimeout", 0), 60);
    EXPECT_TRUE(ini.ReadBool("AutoResponse", "IsClearWaitTimer", false));
    EXPECT_TRUE(ini.ReadBool("AutoResponse", "AutoWelcome", false));
    EXPECT_EQ(ini.ReadString("AutoResponse", "Message", ""), "mine");

    // Switched off by the server: only the automatic reply stops.
    config.ApplyServerReplies(false, {"ignored"}, 9, 99, true);
    EXPECT_FALSE(config.AutoMessage);
    EXPECT_TRUE(config.IsServerManaged());
    // The list, count, timeout and clear flag sent with the off switch ({"ignored"}, 9, 99, true)
    // are all dropped, and the earlier ones stay.
    EXPECT_EQ(config.Replies(), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(config.AutoResponseCount, 2);
    EXPECT_EQ(config.AutoMessageTimeout, 15);
    EXPECT_FALSE(config.IsClearWaitTimer);
}

// GetMessage gives "" for any index below 0 or not below the smaller of AutoResponseCount and the
// number of replies: with four replies and a count of 3, index 3 is empty, and with one reply,
// index 1 is.
TEST(AutoResponseConfigurator, GetMessageBounds) {
    TempProgramFolder folder;
    AutoResponseConfigurator config(IniFile(folder.File("Config.ini")));
    config.ApplyServerReplies(true, {"a", "b", "c", "d"}, 3, 60, true);
    EXPECT_EQ(config.GetMessage(0), "a");
    EXPECT_EQ(config.GetMessage(2), "c");
    EXPECT_EQ(config.GetMessage(3), "");  // not below AutoResponseCount
    EXPECT_EQ(config.GetMessage(-1), "");
    config.ApplyServerReplies(true, {"only"}, 3, 60, true);
    EXPECT_EQ(config.GetMessage(1), "");  // not below the number of replies
}

// Shutdown saves the process-wide object, so Welcome set through GetInstance reaches the temporary
// folder's Config.ini.
TEST(AutoResponseConfigurator, TheProcessWideObjectSavesWhenShutDown) {
    TempProgramFolder folder;
    AutoResponseConfigurator::GetInstance().Welcome = "hi";
    AutoResponseConfigurator::Shutdown();
    EXPECT_EQ(IniFile(folder.File("Config.ini")).ReadString("AutoResponse", "Welcome", ""), "hi");
}
