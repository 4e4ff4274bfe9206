/*
 * Tests LoginConfig: the numbered corp and operator lists of [Login] with their current-entry
 * indexes, password scrambling, and the move of old inline passwords into the fixture's secret
 * store secrets_. Lists drop empty entries at load and are renumbered from 0 with a fresh count at
 * Save. An operator entry of the form id,scrambled-password is split at load: the password goes to
 * the store under a key built from company and operator, and the file is rewritten without it at
 * once.
 */
#include <gtest/gtest.h>

#include "ConfigFixture.h"
#include "config/LoginConfig.h"

using namespace Kestrum::Velquin::AppConfig;

namespace {

using V = std::vector<std::string>;

class LoginConfigTest : public Kestrum::Test::ConfigFixture {};

TEST_F(LoginConfigTest, ListsDropEmptyEntriesAndAreRenumberedAtWriteBack) {
    WriteConfig(
        "[Login]\nCorpIDsCount=3\nCorpIDs.0=\nCorpIDs.1=A\nCorpIDs.2=B\nCurCorpIDIndex=1\n"
        "OpIDsCount=2\nOpIDs.0=op1\nOpIDs.1=op2\nCurOpIDIndex=5\nSavePassword=1\n");
    LoginConfig login(Ini());
    // The empty CorpIDs.0 is dropped, so the stored index 1 now names B in the kept list [A, B].
    EXPECT_EQ(login.GetCorpIDs(), (V{"A", "B"}));
    EXPECT_EQ(login.GetCurCorpID(), "B");
    EXPECT_EQ(login.GetOpIDs(), (V{"op1", "op2"}));
    // Index 5 exceeds the two kept entries, so there is no current operator, and Save writes the
    // index as 0.
    EXPECT_EQ(login.GetCurOpID(), "");  // index beyond the kept entries
    EXPECT_TRUE(login.GetSavePassword());
    login.Save();
    const auto ini = Ini();
    EXPECT_EQ(ini.ReadString("Login", "CorpIDsCount", ""), "2");
    EXPECT_EQ(ini.ReadString("Login", "CorpIDs.0", ""), "A");
    EXPECT_EQ(ini.ReadString("Login", "CorpIDs.1", ""), "B");
    EXPECT_FALSE(ini.ValueExists("Login", "CorpIDs.2"));
    EXPECT_EQ(ini.ReadString("Login", "CurCorpIDIndex", ""), "1");
    EXPECT_EQ(ini.ReadString("Login", "CurOpIDIndex", ""), "0");
    EXPECT_EQ(ini.ReadString("Login", "SavePassword", ""), "1");
}

TEST_F(LoginConfigTest, NewCurrentEntriesAreAppendedAndIndexed) {
    WriteConfig("[Login]\nOpIDsCount=2\nOpIDs.0=op1\nOpIDs.1=op2\nCurOpIDIndex=0\n");
    LoginConfig login(Ini());
    // A current entry missing from its list is appended, and its index is set to the new position.
    login.SetCurCorpID("acme");
    login.SetCurOpID("x");
    login.Save();
    EXPECT_EQ(login.GetOpIDs(), (V{"op1", "op2", "x"}));
    const auto ini = Ini();
    EXPECT_EQ(ini.ReadString("Login", "CorpIDsCount", ""), "1");
    EXPECT_EQ(ini.ReadString("Login", "CorpIDs.0", ""), "acme");
    EXPECT_EQ(ini.ReadString("Login", "CurCorpIDIndex", ""), "0");
    EXPECT_EQ(ini.ReadString("Login", "OpIDs.2", ""), "x");
    EXPECT_EQ(ini.ReadString("Login", "CurOpIDIndex", ""), "2");

    // Equal entries: the index names the last of them.
    login.SetOpIDs({"a", "b", "a"});
    login.SetCurOpID("a");
    login.Save();
    EXPECT_EQ(Ini().ReadString("Login", "CurOpIDIndex", ""), "2");
    EXPECT_FALSE(Ini().ValueExists("Login", "OpIDs.3"));

    // The clear button's empty list.
    login.SetOpIDs({});
    login.SetCurOpID("");
    login.Save();
    EXPECT_EQ(Ini().ReadString("Login", "OpIDsCount", ""), "0");
    EXPECT_FALSE(Ini().ValueExists("Login", "OpIDs.0"));
}

TEST_F(LoginConfigTest, UnscramblesAsTheLoginWindowScrambles) {
    struct Case {
        const char* scrambled;
        const char* plain;
    } cases[] = {
        {"QsercetRS", "secret"},  // Q + s + "erce" reversed + t + R S
        {"AabBC", "ab"},
        {"AxxBC", "xx"},  // a one-character password comes back twice
        {"ABC", ""},
        {"AB", ""},
        {"", ""},
        {"AabcBC", "abc"},
        {"A密码字xB", "密码字"},  // characters, not bytes
    };
    // Drops the first character and the last two, then reverses the inner part of what is left;
    // "AabcBC" leaves "abc", whose inner "b" reads the same reversed.
    for (const auto& c : cases)
        EXPECT_EQ(LoginConfig::UnscramblePassword(c.scrambled), c.plain) << c.scrambled;
}

TEST(LoginPassword, ScramblingKeepsTheWireForm) {
    int next = 0;
    // Three scripted draws make the filler characters predictable.
    const int draws[] = {0, 55, 56 + 23};  // 'A', 'x', 'X'
    auto random = [&] { return draws[next++ % 3]; };
    // A filler, the first character, the middle "bcde" reversed, the last character, then two more
    // fillers.
    EXPECT_EQ(LoginConfig::ScramblePassword("abcdef", random),
              "Aaedcbf"
              "xX");
    EXPECT_EQ(LoginConfig::ScramblePassword("", random), "AxX");
    // A one-character password is written twice, which is why unscrambling "q" later gives "qq".
    EXPECT_EQ(LoginConfig::ScramblePassword("p", random), "AppxX");

    // Fillers stay within 'A'..'x'; inner characters come back for every length but one.
    for (const std::string password :
         {"", "pw", "abc", "секрет", "1234567890123456789012345678901234567890"}) {
        SCOPED_TRACE(password);
        std::string scrambled = LoginConfig::ScramblePassword(password);
        ASSERT_EQ(scrambled.size(), password.size() + 3);
        // The leading filler and the two trailing fillers must lie in 'A'..'x'.
        for (size_t i : {size_t{0}, scrambled.size() - 2, scrambled.size() - 1})
            EXPECT_TRUE(scrambled[i] >= 'A' && scrambled[i] <= 'x') << scrambled[i];
        if (!password.empty()) {
            EXPECT_EQ(scrambled[1], password.front());
            EXPECT_EQ(scrambled[scrambled.size() - 3], password.back());
        }
        EXPECT_EQ(LoginConfig::UnscramblePassword(scrambled), password);
    }
    EXPECT_EQ(LoginConfig::UnscramblePassword(LoginConfig::ScramblePassword("q")), "qq");
}

TEST_F(LoginConfigTest, OldPasswordEntriesMoveToTheSecretStoreAtLoad) {
    WriteConfig(
        "[Login]\nCorpIDsCount=1\nCorpIDs.0=acme\nCurCorpIDIndex=0\n"
        "OpIDsCount=4\nOpIDs.0=alice,QsercetRS\nOpIDs.1=bob\nOpIDs.2=alice\n"
        "OpIDs.3=\"op 1\",Xpw12Y\nCurOpIDIndex=0\nSavePassword=1\n");
    LoginConfig login(Ini());
    // The plain repeat of the first id is dropped, leaving three entries; the quoted id keeps its
    // quotes in the list.
    EXPECT_EQ(login.GetOpIDs(), (V{"alice", "bob", "\"op 1\""}));
    EXPECT_EQ(login.GetCurOpID(), "alice");
    EXPECT_EQ(login.GetPassword("acme", "alice"), "secret");
    // The password is filed under the unquoted id.
    EXPECT_EQ(login.GetPassword("acme", "op 1"), "pw1");
    EXPECT_EQ(login.GetPassword("acme", "bob"), std::nullopt);
    EXPECT_EQ(login.GetPassword("other", "alice"), std::nullopt);

    // The file no longer holds them, already before the program ends.
    const std::string file = ReadConfig();
    EXPECT_EQ(file.find("QsercetRS"), std::string::npos);
    EXPECT_EQ(file.find("Xpw12Y"), std::string::npos);
    const auto ini = Ini();
    EXPECT_EQ(ini.ReadString("Login", "OpIDsCount", ""), "3");
    EXPECT_EQ(ini.ReadString("Login", "OpIDs.0", ""), "alice");
    EXPECT_EQ(ini.ReadString("Login", "OpIDs.2", ""), "\"op 1\"");
    EXPECT_FALSE(ini.ValueExists("Login", "OpIDs.3"));
    EXPECT_EQ(ini.ReadString("Login", "CurOpIDIndex", ""), "0");
    EXPECT_EQ(ini.ReadString("Login", "CorpIDs.0", ""), "acme");
}

TEST_F(LoginConfigTest, FirstPasswordOfAnOperatorWins) {
    WriteConfig(
        "[Login]\nCorpIDsCount=1\nCorpIDs.0=acme\nOpIDsCount=2\nOpIDs.0=alice,AabBC\n"
        "OpIDs.1=alice,AcdBC\nCurOpIDIndex=1\n");
    LoginConfig login(Ini());
    // The two entries for one id collapse into one, and its stored index 1 follows the id to the
    // single remaining entry.
    EXPECT_EQ(login.GetOpIDs(), V{"alice"});
    EXPECT_EQ(login.GetCurOpID(), "alice");
    // Only the first entry's password is stored.
    EXPECT_EQ(login.GetPassword("acme", "alice"), "ab");
}

TEST_F(LoginConfigTest, WithoutASecretStoreOldPasswordsAreDropped) {
    // With the store unavailable, passwords are still removed from the file, but they are lost
    // rather than moved.
    secrets_->SetAvailable(false);
    EXPECT_FALSE(LoginConfig::CanRememberPasswords());
    WriteConfig("[Login]\nOpIDsCount=1\nOpIDs.0=alice,QsercetRS\nCurOpIDIndex=0\n");
    LoginConfig login(Ini());
    EXPECT_EQ(login.GetOpIDs(), V{"alice"});
    EXPECT_EQ(ReadConfig().find("QsercetRS"), std::string::npos);
    EXPECT_EQ(login.GetPassword("", "alice"), std::nullopt);
    // SetPassword reports failure instead of keeping the password elsewhere.
    EXPECT_FALSE(login.SetPassword("", "alice", "x"));
}

TEST_F(LoginConfigTest, EntriesSetWithPasswordsAreStrippedAtWriteBack) {
    LoginConfig login(Ini());
    login.SetCurCorpID("acme");
    // An entry that carries a password is split at Save, as at load.
    login.SetOpIDs({"carol,AxyzBC"});
    login.SetCurOpID("carol,AxyzBC");
    login.Save();
    EXPECT_EQ(ReadConfig().find("AxyzBC"), std::string::npos);
    EXPECT_EQ(Ini().ReadString("Login", "OpIDs.0", ""), "carol");
    EXPECT_EQ(Ini().ReadString("Login", "OpIDsCount", ""), "1");
    EXPECT_EQ(login.GetPassword("acme", "carol"), "xyz");
    // The store holds the password under PasswordKey for this company and operator.
    EXPECT_EQ(secrets_->Lookup(LoginConfig::PasswordKey("acme", "carol")), "xyz");
}

TEST_F(LoginConfigTest, PasswordsAreKeptPerCompanyAndOperator) {
    LoginConfig login(Ini());
    EXPECT_TRUE(LoginConfig::CanRememberPasswords());
    // Joined with a slash, both pairs would give the same text, yet each keeps its own password.
    EXPECT_TRUE(login.SetPassword("a/b", "c", "one"));
    EXPECT_TRUE(login.SetPassword("a", "b/c", "two"));
    EXPECT_EQ(login.GetPassword("a/b", "c"), "one");
    EXPECT_EQ(login.GetPassword("a", "b/c"), "two");
    EXPECT_TRUE(login.RemovePassword("a/b", "c"));
    EXPECT_EQ(login.GetPassword("a/b", "c"), std::nullopt);
    login.Save();
    // Passwords are never written to the file.
    EXPECT_EQ(ReadConfig().find("two"), std::string::npos);
}

}  // namespace
