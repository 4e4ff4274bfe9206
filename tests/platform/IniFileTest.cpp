/*
 * Checks IniFile, which reads and writes a settings file of [section] headers and key=value lines.
 * The tests pin down parsing and integer rules, writes that keep every unrelated line, encodings
 * and line ends, and refusal of names that would change the file's structure. They also cover
 * failed writes that leave the old file whole, file modes and links, and a parsed copy kept until
 * another writer changes the file. The rest check batches committed with one rename, writers in
 * two processes and removal of temporary leftovers. Each test gets a fresh temporary folder whose
 * Config.ini it writes and reads as raw bytes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/IniFile.h"
#include "support/FileCalls.h"
#include "support/TestSupport.h"

using Kestrum::Platform::IniFile;
using Kestrum::Test::FileCallWatch;
using Kestrum::Test::FileSizeLimit;
using Kestrum::Test::TempProgramFolder;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // Each call builds a new IniFile on the same path, so anything a test sees across calls is
    // shared through the path, not kept in one object.
    IniFile Ini() const { return IniFile(dir_.File("Config.ini")); }
    void WriteFile(const std::string& bytes) const { dir_.Write("Config.ini", bytes); }
    std::string ReadFile() const { return dir_.Read("Config.ini"); }

    TempProgramFolder dir_;
};

TEST_F(IniFileTest, ReadsTextsByTheFileRules) {
    WriteFile(
        "stray=before any section\n"
        "[Server]\n"
        "Url=http://a\n"
        "  Spaced  =  padded value  \n"
        "Empty=\n"
        "Eq=a=b\n"
        "; Comment=no\n"
        "NoEquals\n"
        "=no key\n"
        "[Broken\n"
        "AfterBroken=still server\n"
        "Dup=first\n"
        "dup=second\n"
        "[ Other ] trailing text\n"
        "Key=other\n"
        "[server]\n"
        "Late=second section of the same name\n");
    // Traced rules: lookups ignore case, and a line before any section cannot be read, not even
    // under an empty section name. Key and value are trimmed, and the value starts after the first
    // '='. Lines starting with ';' or lacking '=' or a key are skipped. The unclosed "[Broken"
    // starts nothing, the first of duplicate keys wins, and text after "]" is ignored. A later
    // section of the same name is not read.
    const IniFile ini = Ini();
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Server", "Url", "http://a"},
        {"SERVER", "URL", "http://a"},
        {"Server", "Spaced", "padded value"},
        {"Server", "Empty", ""},
        {"Server", "Eq", "a=b"},
        {"Server", "; Comment", "<def>"},
        {"Server", "NoEquals", "<def>"},
        {"Server", "", "<def>"},
        {"Server", "AfterBroken", "still server"},
        {"Server", "Dup", "first"},
        {"Other", "Key", "other"},
        {"Server", "Late", "<def>"},
        {"", "stray", "<def>"},
        {"Missing", "Url", "<def>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<def>"), c.expected)
            << c.section << "/" << c.key;
    // An empty value still exists, while a line without '=' does not.
    EXPECT_TRUE(ini.ValueExists("server", "empty"));
    EXPECT_FALSE(ini.ValueExists("Server", "NoEquals"));
}

TEST_F(IniFileTest, MissingFileGivesDefaultsAndIsCreatedByTheFirstWrite) {
    IniFile ini = Ini();
    EXPECT_EQ(ini.ReadString("S", "K", "d"), "d");
    EXPECT_EQ(ini.ReadInteger("S", "K", 7), 7);
    EXPECT_TRUE(ini.ReadBool("S", "K", true));
    // Deleting from a missing file succeeds and does not create it; only the first write does,
    // with LF line ends.
    EXPECT_TRUE(ini.DeleteKey("S", "K"));
    EXPECT_FALSE(std::filesystem::exists(dir_.File("Config.ini")));
    EXPECT_TRUE(ini.WriteString("S", "K", "v"));
    EXPECT_EQ(ReadFile(), "[S]\nK=v\n");
}

// ParseInteger accepts spaces around one optional sign and decimal digits within int32. It also
// accepts an unsigned 0x or 0X hex form of at most 32 bits, read as int32's bit pattern, so
// 0xFFFFFFFF is -1. Anything left over, out of range or empty gives nullopt.
TEST_F(IniFileTest, ParsesIntegers) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"42", 42},
        {" -7 ", -7},
        {"+5", 5},
        {"0x1F", 31},
        {"0XfF", 255},
        {"0xFFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"0x", std::nullopt},
        {"0x100000000", std::nullopt},
        {"0xG", std::nullopt},
        {"-0x10", std::nullopt},
        {"12abc", std::nullopt},
        {"1 2", std::nullopt},
        {"", std::nullopt},
        {"++1", std::nullopt},
        {"+-1", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(IniFile::ParseInteger(c.text), c.value) << c.text;

    WriteFile("[S]\nN=0x10\nBad=ten\nZero=0\nTwo=2\n");
    const IniFile ini = Ini();
    EXPECT_EQ(ini.ReadInteger("S", "N", 0), 16);
    EXPECT_EQ(ini.ReadInteger("S", "Bad", 9), 9);
    // ReadBool reads zero as false and any other number as true; a value that is no number gives
    // the default either way.
    EXPECT_FALSE(ini.ReadBool("S", "Zero", true));
    EXPECT_TRUE(ini.ReadBool("S", "Two", false));
    EXPECT_FALSE(ini.ReadBool("S", "Bad", false));
    EXPECT_TRUE(ini.ReadBool("S", "Bad", true));
}

TEST_F(IniFileTest, WritesKeepEveryOtherLineInPlace) {
    WriteFile(
        "; kept comment\n"
        "[Unknown]\n"
        "Mystery=1\n"
        "garbage line\n"
        "\n"
        "[Server]\n"
        "url=old\n"
        "Other=x\n"
        "\n"
        "[Tail]\n"
        "T=1\n");
    // Comments, unknown sections and lines that are no keys stay byte for byte; the blank line
    // before [Tail] stays after the added key, and true is written as 1.
    IniFile ini = Ini();
    EXPECT_TRUE(ini.WriteString("SERVER", "Url", "new"));  // existing key, its spelling kept
    EXPECT_TRUE(ini.WriteString("Server", "Added", "a"));  // after the section's last line
    EXPECT_TRUE(ini.WriteInteger("New", "Count", -3));     // new section at the end
    EXPECT_TRUE(ini.WriteBool("New", "Flag", true));
    EXPECT_EQ(ReadFile(),
              "; kept comment\n"
              "[Unknown]\n"
              "Mystery=1\n"
              "garbage line\n"
              "\n"
              "[Server]\n"
              "url=new\n"
              "Other=x\n"
              "Added=a\n"
              "\n"
              "[Tail]\n"
              "T=1\n"
              "\n"
              "[New]\n"
              "Count=-3\n"
              "Flag=1\n");
}

TEST_F(IniFileTest, DeleteKeyRemovesEveryCopyInTheSection) {
    WriteFile("[S]\nK=1\nk=2\nL=3\n[T]\nK=4\n");
    IniFile ini = Ini();
    // Section and key match regardless of case, so both K and k go from [S] while [T]'s K stays;
    // deleting from a missing section still returns true.
    EXPECT_TRUE(ini.DeleteKey("s", "K"));
    EXPECT_EQ(ReadFile(), "[S]\nL=3\n[T]\nK=4\n");
    EXPECT_FALSE(ini.ValueExists("S", "K"));
    EXPECT_TRUE(ini.DeleteKey("Missing", "K"));
}

TEST_F(IniFileTest, KeepsCrLfAndByteOrderMark) {
    WriteFile("\xEF\xBB\xBF[S]\r\nA=1\r\n");
    IniFile ini = Ini();
    EXPECT_EQ(ini.ReadString("S", "A", ""), "1");
    // The added line takes the file's CRLF ending, and the leading mark stays in front.
    EXPECT_TRUE(ini.WriteString("S", "B", "2"));
    EXPECT_EQ(ReadFile(), "\xEF\xBB\xBF[S]\r\nA=1\r\nB=2\r\n");
}

TEST_F(IniFileTest, ReadsGbkAndWritesUtf8) {
    // "[General]\nInvitedChatHint=欢迎" in GBK bytes.
    WriteFile("[General]\nInvitedChatHint=\xBB\xB6\xD3\xAD\n");
    IniFile ini = Ini();
    EXPECT_EQ(ini.ReadString("General", "InvitedChatHint", ""), "欢迎");
    // Any write stores the whole file as UTF-8, the value already there included.
    EXPECT_TRUE(ini.WriteString("General", "Other", "中"));
    EXPECT_EQ(ReadFile(), "[General]\nInvitedChatHint=欢迎\nOther=中\n");
}

TEST_F(IniFileTest, CutsLongValuesAtCharactersAndValuesAtLineBreaks) {
    IniFile ini = Ini();
    std::string longValue;
    for (int i = 0; i < 3000; ++i) longValue += "中";
    // 3000 three-byte characters pass kMaxValueLength, so the stored value is cut to that many
    // characters.
    EXPECT_TRUE(ini.WriteString("S", "Long", longValue));
    const std::string read = ini.ReadString("S", "Long", "");
    EXPECT_EQ(read.size(), IniFile::kMaxValueLength * 3);  // whole characters, no split
    // A value cannot carry a second line into the file.
    EXPECT_TRUE(ini.WriteString("S", "Evil", "x\n[Server]\nVelquinUrls.0=http://evil"));
    EXPECT_EQ(ini.ReadString("S", "Evil", ""), "x");
    EXPECT_FALSE(ini.ValueExists("Server", "VelquinUrls.0"));
}

TEST_F(IniFileTest, RefusesNamesThatWouldChangeTheFile) {
    IniFile ini = Ini();
    struct Case {
        const char* section;
        const char* key;
    } cases[] = {
        {"A]B", "K"}, {"A\nB", "K"}, {" A", "K"}, {"S", ""},    {"S", "a=b"},
        {"S", "a\n"}, {"S", "[x"},   {"S", ";x"}, {"S", " x "},
    };
    // Refused: a section with ']', a line break or a leading space, and a key that is empty, holds
    // '=' or a line break, starts with '[' or ';', or has outer spaces; none of these writes
    // creates the file.
    for (const auto& c : cases) EXPECT_FALSE(ini.WriteString(c.section, c.key, "v")) << c.key;
    EXPECT_FALSE(std::filesystem::exists(dir_.File("Config.ini")));
}

TEST_F(IniFileTest, FailedWriteKeepsTheOldFile) {
    // The disk fills up half way: a file size limit makes the temporary file's write
    // fail (even for root).
    WriteFile("[S]\nK=old\n");
    bool written = true;
    {
        FileSizeLimit full(16);
        written = Ini().WriteString("S", "K", std::string(100, 'x'));
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFile(), "[S]\nK=old\n");
    // A single entry in the folder shows the failed temporary file did not stay behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1);
}

TEST_F(IniFileTest, ReadOnlyFolderMakesWritesFailQuietly) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    WriteFile("[S]\nK=old\n");
    ::chmod(dir_.Path().c_str(), 0555);
    IniFile ini = Ini();
    EXPECT_FALSE(ini.WriteString("S", "K", "new"));
    EXPECT_FALSE(ini.DeleteKey("S", "K"));
    ::chmod(dir_.Path().c_str(), 0755);
    EXPECT_EQ(ReadFile(), "[S]\nK=old\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1);
}

TEST_F(IniFileTest, WritesFailWhereNoFileCanBe) {
    // A folder that does not exist, and a path that is a folder.
    IniFile nowhere(dir_.File("missing/Config.ini"));
    EXPECT_FALSE(nowhere.WriteString("S", "K", "v"));
    // A folder at the file's own path makes writes fail and reads return the default.
    std::filesystem::create_directory(dir_.File("Config.ini"));
    IniFile folder = Ini();
    EXPECT_FALSE(folder.WriteString("S", "K", "v"));
    EXPECT_EQ(folder.ReadString("S", "K", "d"), "d");
}

TEST_F(IniFileTest, KeepsTheFileMode) {
    WriteFile("[S]\nK=1\n");
    ::chmod(dir_.File("Config.ini").c_str(), 0600);
    IniFile ini = Ini();
    // Replacing the file keeps its 0600 mode.
    EXPECT_TRUE(ini.WriteString("S", "K", "2"));
    struct stat st {};
    ASSERT_EQ(::stat(dir_.File("Config.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A read-only file is not replaced (also for root), and a link stays a link: the file it
// names is the one written.
TEST_F(IniFileTest, ReadOnlyFilesAndLinksAreRespected) {
    WriteFile("[S]\nK=old\n");
    ::chmod(dir_.File("Config.ini").c_str(), 0444);
    EXPECT_FALSE(Ini().WriteString("S", "K", "new"));
    EXPECT_EQ(ReadFile(), "[S]\nK=old\n");
    EXPECT_TRUE(Ini().WriteString("S", "K", "old")) << "nothing to write";
    ::chmod(dir_.File("Config.ini").c_str(), 0644);

    std::filesystem::create_directory(dir_.File("etc"));
    std::filesystem::rename(dir_.File("Config.ini"), dir_.File("etc/Config.ini"));
    std::filesystem::create_symlink("etc/Config.ini", dir_.File("Config.ini"));
    // The link is relative to the folder; the write lands in etc/Config.ini and the link itself
    // stays in place.
    EXPECT_TRUE(Ini().WriteString("S", "K", "linked"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir_.File("Config.ini")));
    EXPECT_EQ(dir_.Read("etc/Config.ini"), "[S]\nK=linked\n");
}

// A section read at once gives what single reads give; keys go at once, too.
TEST_F(IniFileTest, ASectionIsReadAndKeysDeletedAtOnce) {
    WriteFile("[S]\nA=1\nb = two \na=dup\n[T]\nC=3\n[s]\nD=4\n");
    IniFile ini = Ini();
    // Keys come back in lower case with trimmed values, the first duplicate wins, and only the
    // first section named s, in any case, is read.
    const auto section = ini.ReadSection("s");
    EXPECT_EQ(section, (std::map<std::string, std::string>{{"a", "1"}, {"b", "two"}}));
    EXPECT_EQ(section.at("a"), ini.ReadString("S", "a", ""));
    EXPECT_TRUE(ini.ReadSection("missing").empty());

    // Names match regardless of case and absent ones are ignored; the emptied [S] keeps its
    // header.
    EXPECT_TRUE(ini.DeleteKeys("S", {"a", "B", "absent"}));
    EXPECT_EQ(ReadFile(), "[S]\n[T]\nC=3\n[s]\nD=4\n");
}

// A value written as it stands leaves the file alone.
TEST_F(IniFileTest, AnUnchangedValueIsNotWrittenAgain) {
    WriteFile("[S]\nK=1\n");
    struct stat before {
    }, after{};
    ASSERT_EQ(::stat(dir_.File("Config.ini").c_str(), &before), 0);
    EXPECT_TRUE(Ini().WriteString("S", "K", "1"));
    ASSERT_EQ(::stat(dir_.File("Config.ini").c_str(), &after), 0);
    // The same inode shows that no new file was renamed into place.
    EXPECT_EQ(before.st_ino, after.st_ino);
}

// Two copies of the program writing at once keep each other's keys.
TEST_F(IniFileTest, WritersInTwoProcessesKeepEachOthersKeys) {
    WriteFile("[S]\n");
    constexpr int kKeys = 60;
    std::vector<pid_t> children;
    for (const char* prefix : {"a", "b"}) {
        // Each child writes 60 keys and leaves with _exit, which skips exit handlers and does not
        // flush stdio buffers copied from the parent; all 120 keys are found only if no write
        // drops what the other process added in between.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            IniFile ini = Ini();
            bool ok = true;
            for (int i = 0; i < kKeys; ++i)
                ok = ini.WriteInteger("S", prefix + std::to_string(i), i) && ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    IniFile ini = Ini();
    for (const char* prefix : {"a", "b"})
        for (int i = 0; i < kKeys; ++i)
            EXPECT_EQ(ini.ReadInteger("S", prefix + std::to_string(i), -1), i) << prefix << i;
}

// Many reads of a file that stays as it was open it once; a change by any other writer is
// read at the next call, also one that keeps the file's size and inode.
TEST_F(IniFileTest, ReadsKeepTheParsedFileUntilAnotherWriterChangesIt) {
    const std::string path = dir_.File("Config.ini");
    struct Row {
        const char* name;
        std::function<void()> change;  // makes K read "new" (or be missing)
        const char* expected;
    };
    const Row rows[] = {
        {"rewritten in place, same size", [&] { WriteFile("[S]\nK=new\n"); }, "new"},
        {"rewritten in place, longer", [&] { WriteFile("[S]\nK=newer\n"); }, "newer"},
        {"another file renamed over it, same size",
         [&] {
             dir_.Write("other.ini", "[S]\nK=new\n");
             ASSERT_EQ(std::rename(dir_.File("other.ini").c_str(), path.c_str()), 0);
         },
         "new"},
        {"written by another process",
         [&] {
             const pid_t pid = ::fork();
             ASSERT_GE(pid, 0);
             if (pid == 0) ::_exit(IniFile(path).WriteString("S", "K", "new") ? 0 : 1);
             int status = 0;
             ASSERT_EQ(::waitpid(pid, &status, 0), pid);
             ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
         },
         "new"},
        {"written by another object of this process",
         [&] { ASSERT_TRUE(IniFile(path).WriteString("S", "K", "new")); }, "new"},
        {"removed", [&] { std::filesystem::remove(path); }, "missing"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFile("[S]\nK=old\n");
        // A file is kept once the tick of the clock that stamped it has passed.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const IniFile ini = Ini();
        FileCallWatch calls;
        for (int i = 0; i < 100; ++i) ASSERT_EQ(ini.ReadString("S", "K", ""), "old");
        EXPECT_EQ(ini.ReadSection("S").at("k"), "old");
        EXPECT_LE(calls.Opens(), 1) << "the file is not opened again for every key";
        row.change();
        // The expected value is the new text, or the default "missing" once the file is gone, so
        // no kept parse outlives a change.
        EXPECT_EQ(ini.ReadString("S", "K", "missing"), row.expected);
    }
}

// A batch makes the file that its changes made key by key make, with one rename, and
// leaves the file alone until its Commit; reads on its thread see the changes.
TEST_F(IniFileTest, ABatchWritesEveryChangeWithOneRename) {
    const std::string start = "; head\n[S]\nA=1\nB=2\n\n[T]\nC=3\n";
    // change takes the IniFile by value, and its last write is refused; run once without a batch,
    // it gives keyByKey, the file a batch must reproduce.
    const auto change = [](IniFile ini) {
        EXPECT_TRUE(ini.WriteString("S", "A", "10"));
        EXPECT_TRUE(ini.WriteString("S", "N", "new"));
        EXPECT_TRUE(ini.DeleteKey("T", "C"));
        EXPECT_TRUE(ini.WriteInteger("U", "D", 4));
        EXPECT_TRUE(ini.WriteString("S", "B", "2"));  // as it stands
        EXPECT_FALSE(ini.WriteString("S", "bad=key", "x"));
    };
    WriteFile(start);
    change(Ini());
    const std::string keyByKey = ReadFile();
    ASSERT_NE(keyByKey, start);

    WriteFile(start);
    FileCallWatch calls;
    IniFile::Batch batch(Ini());
    // Writes through another object on the same path, on this thread, are gathered by the batch;
    // another thread and the file itself still see the old content until Commit.
    change(Ini());  // another object on the same path
    const IniFile ini = Ini();
    EXPECT_EQ(ini.ReadString("S", "A", ""), "10");
    EXPECT_FALSE(ini.ValueExists("T", "C"));
    EXPECT_EQ(ini.ReadSection("U").at("d"), "4");
    std::string elsewhere;
    std::thread([&] { elsewhere = Ini().ReadString("S", "A", ""); }).join();
    EXPECT_EQ(elsewhere, "1") << "another thread reads the file";
    EXPECT_EQ(ReadFile(), start);
    EXPECT_EQ(calls.Renames(), 0);

    EXPECT_TRUE(batch.Commit());
    EXPECT_EQ(ReadFile(), keyByKey);
    EXPECT_EQ(calls.Renames(), 1);
    EXPECT_TRUE(batch.Commit()) << "nothing gathered since";
    EXPECT_EQ(calls.Renames(), 1);
}

// An inner batch joins the outer one; what is not committed is dropped; a commit that
// cannot write leaves the old file whole.
TEST_F(IniFileTest, ABatchInsideAnotherJoinsItAndAFailedCommitKeepsTheOldFile) {
    WriteFile("[S]\nA=1\n");
    FileCallWatch calls;
    {
        IniFile::Batch outer(Ini());
        {
            IniFile::Batch inner(Ini());
            // The inner Commit only hands its changes to the outer batch, so the file stays as it
            // was.
            EXPECT_TRUE(Ini().WriteString("S", "A", "2"));
            EXPECT_TRUE(inner.Commit());
        }
        EXPECT_EQ(ReadFile(), "[S]\nA=1\n") << "the inner batch wrote nothing";
        EXPECT_TRUE(outer.Commit());
        EXPECT_EQ(ReadFile(), "[S]\nA=2\n");
        EXPECT_TRUE(Ini().WriteString("S", "A", "3"));  // never committed
    }
    EXPECT_EQ(ReadFile(), "[S]\nA=2\n");
    // Dropping the outer batch discards A=3, so reads return to the file's "2", and one rename
    // happened in all.
    EXPECT_EQ(Ini().ReadString("S", "A", ""), "2");
    EXPECT_EQ(calls.Renames(), 1);

    IniFile::Batch batch(Ini());
    EXPECT_TRUE(Ini().WriteString("S", "A", "4"));
    EXPECT_TRUE(Ini().WriteString("S", "Long", std::string(100, 'x')));
    bool committed = true;
    {
        // The 16-byte limit makes the commit's write fail; the old file stays, and no temporary
        // remains.
        FileSizeLimit full(16);
        committed = batch.Commit();
    }
    EXPECT_FALSE(committed);
    EXPECT_EQ(ReadFile(), "[S]\nA=2\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1);
}

}  // namespace

// A save cut short leaves its temporary file beside the settings; at the next start only
// such files of this file go, whatever else lies in the folder.
TEST_F(IniFileTest, LeftoversOfInterruptedWritesAreRemovedAndNothingElse) {
    struct Case {
        const char* name;
        bool removed;
    };
    const Case cases[] = {
        {".Config.ini.a1B2c3", true},       // what mkstemp made of ".Config.ini.XXXXXX"
        {".config.INI.zZ09aa", true},       // the file's name in another letter case
        {".Config.ini.abcde", false},       // too short for a temporary name
        {".Config.ini.abcdefg", false},     // too long
        {".Config.ini.ab-def", false},      // not what mkstemp makes
        {"Config.ini.abcdef", false},       // no leading dot
        {".Other.ini.abcdef", false},       // another file's
        {".Config.ini.abcdef.bak", false},  // more after the temporary name
        {"notes.txt", false},               // anything else
    };
    WriteFile("[A]\nk=v\n");
    for (const Case& c : cases) dir_.Write(c.name, "partial");
    // A leftover is a dot, the settings file's name in any letter case, a dot and exactly six
    // letters or digits, with nothing after; two of the nine files match, and a second run finds
    // none.
    EXPECT_EQ(Ini().RemoveLeftovers(), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::filesystem::exists(dir_.File(c.name)), !c.removed);
    }
    EXPECT_EQ(ReadFile(), "[A]\nk=v\n");
    EXPECT_EQ(Ini().RemoveLeftovers(), 0u);
}
