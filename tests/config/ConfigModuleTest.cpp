/*
 * Tests the configuration module end to end against a real INI file in the fixture's folder.
 * Loading fills each settings singleton from the file, and unloading or an explicit save writes
 * them all back. Most tests write a start file with WriteConfig, call ConfigModule::Load, change
 * the singletons, call Unload, and then read the result with ReadConfig or Ini. Load and Unload
 * nest, and Instance() throws std::logic_error outside an outer Load/Unload pair. File-call
 * watches and size limits count renames and fsyncs or make writes fail, which checks that each
 * save replaces the file once and never leaves it half written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <tuple>
#include <vector>

#include "ConfigFixture.h"
#include "config/AutoResponseConfigurator.h"
#include "config/ConfigModule.h"
#include "config/TextList.h"
#include "support/FileCalls.h"
#include "util/SharedState.h"

using namespace Kestrum::Velquin::AppConfig;

namespace {

using Entry = std::tuple<std::string, std::string, std::string>;

// The (section, key, value) lines of an INI text, in order.
std::vector<Entry> Entries(const std::string& text) {
    std::vector<Entry> out;
    std::string section;
    for (const std::string& line : SplitLines(text)) {
        if (line.empty()) continue;
        if (line.front() == '[') {
            // The section name is the text after the leading '[' up to the first ']'.
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        // Each other line is split at its first '=', so a value may itself hold '=' (as the column
        // lists do).
        size_t eq = line.find('=');
        out.emplace_back(section, line.substr(0, eq), line.substr(eq + 1));
    }
    return out;
}

// Inherits the fixture's folder dir_ and its helpers WriteConfig, ReadConfig, Ini, Fixture and
// RoundTrip.
class ConfigModuleTest : public Kestrum::Test::ConfigFixture {};

TEST_F(ConfigModuleTest, WithoutAFileEverySectionIsWrittenWithItsDefaultsInOrder) {
    // The assert keeps a missing fixture from turning this into a comparison with empty text.
    const std::string expected = Fixture("defaults.ini");
    ASSERT_FALSE(expected.empty());
    // There is no Config.ini here, so the load starts from defaults and the unload writes every
    // section.
    RoundTrip();
    // The whole file: sections in write-back order, keys in each section's order,
    // no "Function" section.
    EXPECT_EQ(ReadConfig(), expected);
}

TEST_F(ConfigModuleTest, DefaultsAreReadBackUnchanged) {
    // A second round trip reads the first write-back and must produce identical text, so writing
    // defaults is stable.
    RoundTrip();
    const std::string first = ReadConfig();
    RoundTrip();
    EXPECT_EQ(ReadConfig(), first);
}

TEST_F(ConfigModuleTest, OddValuesAreNormalisedAndUnknownTextIsKept) {
    const std::string odd = Fixture("odd.ini");
    ASSERT_FALSE(odd.empty());
    WriteConfig(odd);
    ConfigModule::Load();
    // The edition code is also published to shared state, so GetEditionCode must agree with the
    // loaded object.
    EXPECT_EQ(GeneralConfig::Instance().GetCurProgameVer(), 5);
    EXPECT_EQ(Kestrum::Velquin::GetEditionCode(), 5);
    EXPECT_EQ(ServerConfig::Instance().GetCurrentUrl(), "http://u1");
    EXPECT_EQ(ProxyConfig::Instance().GetType(), 2);
    EXPECT_EQ(ProxyConfig::Instance().GetServer(), "proxy.local");
    EXPECT_EQ(ProxyConfig::Instance().GetPort(), 8080);
    // CurCorpIDIndex 1 names the second kept entry, B.
    EXPECT_EQ(LoginConfig::Instance().GetCurCorpID(), "B");
    EXPECT_EQ(LoginConfig::Instance().GetCurOpID(), "");
    EXPECT_TRUE(FunctionConfig::Instance().Fun_MultChat);
    ConfigModule::Unload();

    // Each case names a key that must hold the given text after write-back, or must be gone when
    // written is nullptr.
    const Kestrum::Platform::IniFile ini = Ini();
    struct Case {
        const char* section;
        const char* key;
        const char* written;  // nullptr: the key is absent
    } cases[] = {
        {"General", "CurProgameVer", "VER_DRAVESH"},
        {"General", "MinFormGridColTitle", "访客ID=60,备注"},
        {"General", "IsAutoStatus", "0"},
        {"General", "InvitedChatHint", "padded"},
        {"General", "FutureKey", "kept"},
        {"Proxy", "Type", "2"},
        {"Proxy", "Port", "8080"},
        {"Login", "CorpIDsCount", "2"},
        {"Login", "CorpIDs.0", "A"},
        {"Login", "CorpIDs.1", "B"},
        {"Login", "CorpIDs.2", nullptr},
        {"Login", "CurCorpIDIndex", "1"},
        {"Login", "OpIDsCount", "1"},
        {"Login", "OpIDs.0", "\"op 1\""},
        {"Login", "OpIDs.1", nullptr},
        {"Login", "CurOpIDIndex", "0"},
        {"View", "IsToolBar", "1"},
        {"View", "GridSortList", "状态,访客ID,次数"},
        {"HotKey", "FastSendStyle", "1"},
        {"HotKey", "ChatKey", "90"},
        {"Filter", "ViewOffline", "1"},
        {"Alert", "Popups.3", "0"},
        {"Alert", "Audios.5", "AudioType=2__/home/op/ding.wav"},
        {"Popup", "VisitorOffline", "0"},
        {"Sound", "VisitorOffline", "Media\\Sound\\Custom.WAV"},
        {"evalue", "SearchType", "3"},
        {"Function", "Fun_MultChat", "1"},
        {"Function", "Fun_WebLogin", nullptr},
        {"Server", "VelquinUrlsCount", "1"},
        {"Server", "VelquinUrls.0", "http://u1"},
        {"Server", "VelquinUrls.1", "http://u2"},
        {"Server", "CurVelquinUrlIndex", "0"},
        {"AutoResponse", "Text", "您好"},
        {"Log", "Level", "3"},
    };
    // The "<absent>" default makes a missing key fail with a readable value rather than match an
    // empty expectation.
    for (const auto& c : cases) {
        if (c.written)
            EXPECT_EQ(ini.ReadString(c.section, c.key, "<absent>"), c.written)
                << c.section << "/" << c.key;
        else
            EXPECT_FALSE(ini.ValueExists(c.section, c.key)) << c.section << "/" << c.key;
    }
    // Lines no section knows stay where they were.
    EXPECT_EQ(ReadConfig().rfind("; written by hand\n[AutoResponse]\nEnabled=1\n", 0), 0u);
}

// Every save writes the file once, whatever changed: the module's write-back at the end
// and one object's save on its own.
TEST_F(ConfigModuleTest, ASaveReplacesTheFileOnce) {
    // Each case gives a start file, an action run after Load, and the number of file replacements
    // that action must cause.
    struct Case {
        const char* name;
        std::string start;  // "" : no file
        std::function<void()> save;
        int renames;
    };
    // The plain end-of-program write-back.
    const auto unload = [] { ConfigModule::Unload(); };
    // Unchanged defaults cause no rename at all, while normalising odd values or starting with no
    // file causes exactly one.
    const Case cases[] = {
        {"odd values normalised", Fixture("odd.ini"), unload, 1},
        {"no file", "", unload, 1},
        {"nothing changed", Fixture("defaults.ini"), unload, 0},
        {"two objects saved on their own, then nothing is left", Fixture("defaults.ini"),
         [] {
             // Each single-object Save replaces the file, and the Unload that follows finds
             // nothing unsaved: two renames, not three.
             LoginConfig::Instance().SetCorpIDs({"c1", "c2", "c3"});
             LoginConfig::Instance().Save();
             ServerConfig::Instance().SetUpdateUrl("https://u/x.inf");
             ServerConfig::Instance().Save();
             ConfigModule::Unload();
         },
         2},
        {"the automatic replies are written with the rest", Fixture("defaults.ini"),
         [] {
             // The automatic replies are written in the same replacement as the settings, not in a
             // second one.
             Kestrum::Velquin::AutoResponseConfigurator::GetInstance().Welcome = "您好";
             ConfigModule::Unload();
         },
         1},
        {"a save while loaded, then nothing is left for the exit", Fixture("defaults.ini"),
         [] {
             // An explicit module Save writes once and stays loaded, so the later Unload has
             // nothing new to write.
             GeneralConfig::Instance().SetAutoStatusTime(30);
             EXPECT_TRUE(ConfigModule::Save());
             EXPECT_TRUE(ConfigModule::IsLoaded());
             ConfigModule::Unload();
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty start string removes Config.ini, so the module begins from defaults.
        if (c.start.empty())
            std::filesystem::remove(dir_.File("Config.ini"));
        else
            WriteConfig(c.start);
        ConfigModule::Load();
        // The watch is created after Load, so only the calls made by the save action are counted.
        Kestrum::Test::FileCallWatch calls;
        c.save();
        // Each replacement costs two fsyncs, so 2 renames must show 4 fsyncs.
        EXPECT_EQ(calls.Renames(), c.renames);
        EXPECT_EQ(calls.Fsyncs(), 2 * c.renames) << "the new file and then its folder";
    }
}

// The end after a lost display writes the settings and the automatic replies in one
// writing of the file and leaves every object whole for the threads still reading them.
TEST_F(ConfigModuleTest, TheEndsWriteBackKeepsEverySettingLoaded) {
    WriteConfig(Fixture("defaults.ini"));
    ConfigModule::Load();
    LoginConfig::Instance().SetCorpIDs({"gonecorp"});
    auto& replies = Kestrum::Velquin::AutoResponseConfigurator::GetInstance();
    replies.Welcome = "您好";
    {
        Kestrum::Test::FileCallWatch calls;
        // Writes the settings and the replies in one replacement but, unlike Unload, leaves every
        // object in place.
        EXPECT_TRUE(ConfigModule::SaveKeepingLoaded());
        EXPECT_EQ(calls.Renames(), 1);
    }
    const Kestrum::Platform::IniFile ini = Ini();
    EXPECT_EQ(ini.ReadString("Login", "CorpIDs.0", ""), "gonecorp");
    EXPECT_EQ(ini.ReadString("AutoResponse", "Welcome", ""), "您好");
    // Still loaded: the objects answer, the automatic replies are the same object.
    EXPECT_TRUE(ConfigModule::IsLoaded());
    EXPECT_EQ(LoginConfig::Instance().GetCorpIDs(), std::vector<std::string>{"gonecorp"});
    // Same address: the reply object was neither destroyed nor rebuilt by the save.
    EXPECT_EQ(&Kestrum::Velquin::AutoResponseConfigurator::GetInstance(), &replies);
    EXPECT_EQ(replies.Welcome, "您好");
    Kestrum::Test::FileCallWatch calls;
    // Everything was written already, so this Unload must not replace the file again.
    ConfigModule::Unload();
    EXPECT_EQ(calls.Renames(), 0) << "nothing was left to write";
}

// A disk that fills up during the write-back leaves the old file or the new one, never
// a file with some of the changes.
TEST_F(ConfigModuleTest, ASaveThatCannotFinishLeavesTheOldFile) {
    const std::string odd = Fixture("odd.ini");
    WriteConfig(odd);
    RoundTrip();
    const std::string written = ReadConfig();
    // The normalised file must be larger than the start file, so that a limit between the two
    // sizes lets the write begin but not finish.
    ASSERT_GT(written.size(), odd.size() + 2);

    // The round trip replaced the file, so the odd text is written again before the real test.
    WriteConfig(odd);
    ConfigModule::Load();
    {
        // Room for the first changes, not for all of them.
        Kestrum::Test::FileSizeLimit full((odd.size() + written.size()) / 2);
        // Unload runs inside the limit's scope; its failed write must leave the old file
        // untouched.
        ConfigModule::Unload();
    }
    EXPECT_EQ(ReadConfig(), odd);
}

TEST_F(ConfigModuleTest, ReadsAFileOfGbkBytes) {
    // 欢迎 and 中文 in GBK, with CR LF line ends.
    WriteConfig(
        "[General]\r\nInvitedChatHint=\xBB\xB6\xD3\xAD\r\n"
        "[Login]\r\nCorpIDsCount=1\r\nCorpIDs.0=\xD6\xD0\xCE\xC4\r\n");
    // The stored bytes are read as GBK and handed out as the same text as the UTF-8 literals
    // below.
    ConfigModule::Load();
    EXPECT_EQ(GeneralConfig::Instance().GetInvitedChatHint(), "欢迎");
    EXPECT_EQ(LoginConfig::Instance().GetCorpIDs(), std::vector<std::string>{"中文"});
    ConfigModule::Unload();
    const std::string written = ReadConfig();
    // Write-back keeps the CR LF line ends but writes the values as the test's UTF-8 text, not as
    // the original bytes.
    EXPECT_EQ(written.rfind("[General]\r\nInvitedChatHint=欢迎\r\n", 0), 0u);
    EXPECT_NE(written.find("CorpIDs.0=中文\r\n"), std::string::npos);
}

TEST_F(ConfigModuleTest, GarbageFileLoadsDefaults) {
    // Broken headers, keys without '=', an overflowing count, a lone '-' index and non-text bytes,
    // followed by random bytes.
    std::string garbage =
        "\xFF\xFE[[[\n]]]\n====\n[\n[Server\nVelquinUrlsCount=3\n"
        "[Server]\nVelquinUrlsCount=99999999999\nCurVelquinUrlIndex=-\n"
        "[General]\nCurProgameVer\nMaxSendMsgLength=\xFF\xFE\n[Login]\nOpIDsCount=0x7FFFFFFF\n";
    // The fixed seed makes the random tail the same on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) garbage.push_back(static_cast<char>(rng() % 256));
    WriteConfig(garbage);
    RoundTrip();
    const Kestrum::Platform::IniFile ini = Ini();
    // Whatever the garbage held, every default key must come back with its default value.
    for (const auto& [section, key, value] : Entries(Fixture("defaults.ini")))
        EXPECT_EQ(ini.ReadString(section, key, "<absent>"), value) << section << "/" << key;
}

TEST_F(ConfigModuleTest, LoadAndUnloadNest) {
    // Before any Load no singleton exists, so Instance() throws.
    EXPECT_THROW(ServerConfig::Instance(), std::logic_error);
    ConfigModule::Load();
    ConfigModule::Load();
    ViewConfig::Instance().SetIsToolBar(false);
    // Only the outer Unload writes and destroys the singletons.
    ConfigModule::Unload();  // inner: nothing is written or destroyed
    EXPECT_TRUE(ConfigModule::IsLoaded());
    EXPECT_FALSE(ViewConfig::Instance().GetIsToolBar());
    // The file is still empty or absent, proving the inner Unload wrote nothing.
    EXPECT_TRUE(ReadConfig().empty());
    ConfigModule::Unload();
    EXPECT_FALSE(ConfigModule::IsLoaded());
    EXPECT_THROW(ViewConfig::Instance(), std::logic_error);
    // The outer Unload wrote the setter's false as "0".
    EXPECT_EQ(Ini().ReadString("View", "IsToolBar", ""), "0");
    ConfigModule::Unload();  // unbalanced: ignored
    // A fresh Load after the ignored Unload reads back the "0" written earlier.
    ConfigModule::Load();    // a fresh start reads what was written
    EXPECT_FALSE(ViewConfig::Instance().GetIsToolBar());
}

TEST_F(ConfigModuleTest, LoadWithTheCommandLineSetsTheWebLoginSwitch) {
    // A second argument in URL form switches web login on at load for edition 1 (SELDRA).
    const char* argv[] = {"velquin", "Velquin://login?corp=1"};
    WriteConfig("[General]\nCurProgameVer=SELDRA\n[Function]\nFun_WebLogin=0\n");
    ConfigModule::Load(2, argv);
    EXPECT_TRUE(FunctionConfig::Instance().Fun_WebLogin);
    ConfigModule::Unload();
    // The switch lives in memory only; write-back keeps the file's 0.
    EXPECT_EQ(Ini().ReadString("Function", "Fun_WebLogin", ""), "0");  // never written

    // Edition 5 keeps the file's value.
    WriteConfig("[General]\nCurProgameVer=VER_DRAVESH\n[Function]\nFun_WebLogin=0\n");
    ConfigModule::Load(2, argv);
    EXPECT_FALSE(FunctionConfig::Instance().Fun_WebLogin);
    // A nested load changes nothing.
    const char* plain[] = {"velquin"};
    FunctionConfig::Instance().Fun_WebLogin = true;
    // A nested Load does not apply the command line again, so the value set by hand survives.
    ConfigModule::Load(1, plain);
    EXPECT_TRUE(FunctionConfig::Instance().Fun_WebLogin);
    ConfigModule::Unload();
    ConfigModule::Unload();
}

// Setters on several objects reach the file only through Unload's single write-back. Keys keep
// their stored spelling, such as "isDefault" and the section "evalue".
TEST_F(ConfigModuleTest, SettersReachTheFileAtUnload) {
    ConfigModule::Load();
    GeneralConfig::Instance().SetInvitedChatHint("请稍候");
    GeneralConfig::Instance().SetMinFormGridColTitle("访客ID=90");
    FontConfig::Instance().SetFontStyle("宋体,12");
    FontConfig::Instance().SetIsDefault(true);
    HotKeyConfig::Instance().SetFastSendStyle(false);
    HotKeyConfig::Instance().SetChatShift(17);
    FilterConfig::Instance().SetViewSurfer(false);
    EvalueConfig::Instance().SetIsViewInstantTyping(true);
    EvalueConfig::Instance().SetDefaultEvalueTopic("售后");
    ServerConfig::Instance().SetUpdateUrl("https://u/x.inf");
    ConfigModule::Unload();
    const Kestrum::Platform::IniFile ini = Ini();
    EXPECT_EQ(ini.ReadString("General", "InvitedChatHint", ""), "请稍候");
    EXPECT_EQ(ini.ReadString("General", "MinFormGridColTitle", ""), "访客ID=90");
    EXPECT_EQ(ini.ReadString("Font", "FontStyle", ""), "宋体,12");
    EXPECT_EQ(ini.ReadString("Font", "isDefault", ""), "1");
    EXPECT_EQ(ini.ReadString("HotKey", "FastSendStyle", ""), "0");
    EXPECT_EQ(ini.ReadString("HotKey", "ChatShift", ""), "17");
    EXPECT_EQ(ini.ReadString("Filter", "ViewSurfer", ""), "0");
    EXPECT_EQ(ini.ReadString("evalue", "IsViewInstantTyping", ""), "1");
    EXPECT_EQ(ini.ReadString("evalue", "DefaultEvalueTopic", ""), "售后");
    EXPECT_EQ(ini.ReadString("Server", "UpdateUrl", ""), "https://u/x.inf");
}

TEST_F(ConfigModuleTest, UnwritableFileLeavesTheOldOneAndUnloadGoesOn) {
    WriteConfig("[View]\nIsToolBar=1\n");
    ConfigModule::Load();
    ViewConfig::Instance().SetIsToolBar(false);
    {
        // No byte can be written: every write-back fails.
        Kestrum::Test::FileSizeLimit full(0);
        // With a limit of zero, every write fails; Unload still completes and leaves the module
        // unloaded.
        ConfigModule::Unload();
    }
    EXPECT_FALSE(ConfigModule::IsLoaded());
    // The old text survives byte for byte despite the changed setter.
    EXPECT_EQ(ReadConfig(), "[View]\nIsToolBar=1\n");
}

TEST_F(ConfigModuleTest, FindsTheFileWhateverItsLetterCase) {
    // The file is found by a case-insensitive name match.
    dir_.Write("config.INI", "[HotKey]\nChatKey=70\n");
    ConfigModule::Load();
    EXPECT_EQ(HotKeyConfig::Instance().GetChatKey(), 70);
    ConfigModule::Unload();
    // Write-back replaces the file under its existing name and does not create Config.ini beside
    // it.
    EXPECT_FALSE(std::filesystem::exists(dir_.File("Config.ini")));
    EXPECT_NE(dir_.Read("config.INI").find("ChatKey=70"), std::string::npos);
}

}  // namespace
