#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Gbk.h"
#include "platform/ProgramFolder.h"
#include "support/TestSupport.h"

using namespace Kestrum::Platform;

TEST(ProgramFolder, ResolvesNamesWithoutRegardToCase) {
    Kestrum::Test::TempProgramFolder dir;
    std::filesystem::create_directories(dir.File("Data/Chat"));
    EXPECT_EQ(ResolvePath("data\\chat"), dir.File("Data/Chat"));
    EXPECT_EQ(ResolvePath("DATA/CHAT/"), dir.File("Data/Chat/"));
    // Parts that do not exist keep their spelling.
    EXPECT_EQ(ResolvePath("data\\Chat\\New.html"), dir.File("Data/Chat/New.html"));
    EXPECT_EQ(ResolvePath("Cache"), dir.File("Cache"));
    // An exact match wins over another entry that differs only in case.
    std::filesystem::create_directories(dir.File("data/chat"));
    EXPECT_EQ(ResolvePath("data/chat"), dir.File("data/chat"));
}

TEST(ProgramFolder, MakesAMissingSubfolderAndReportsOneThatCannotBeMade) {
    Kestrum::Test::TempProgramFolder dir;
    EXPECT_EQ(MakeProgramSubfolder("Files/Capture"), dir.File("Files/Capture"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("Files/Capture")));
    // An existing folder is found as ResolvePath finds it, whatever the spelling.
    EXPECT_EQ(MakeProgramSubfolder("files\\capture"), dir.File("Files/Capture"));
    // A file in the way: nothing is made, and the reason names the place.
    dir.Write("Cache", "a file");
    std::string error;
    EXPECT_EQ(MakeProgramSubfolder("Cache", &error), "");
    EXPECT_NE(error.find(dir.File("Cache")), std::string::npos) << error;
}

TEST(Gbk, ConvertsBothWaysAndKeepsWhatGbkLacks) {
    EXPECT_EQ(GbkToUtf8("\xD6\xD0"), "\xE4\xB8\xAD");  // 中
    EXPECT_EQ(Utf8ToGbk("\xE4\xB8\xAD"), "\xD6\xD0");
    EXPECT_EQ(Utf8ToGbk("abc"), "abc");
    // An emoji has no GBK form; it survives the round trip.
    const std::string emoji = "\xF0\x9F\x98\x80";
    EXPECT_EQ(GbkToUtf8(Utf8ToGbk(emoji)), emoji);
    EXPECT_EQ(GbkToUtf8(""), "");
}

TEST(Gbk, RecognisesUtf8) {
    struct Case {
        const char* bytes;
        bool valid;
    } cases[] = {
        {"plain", true},
        {"\xE4\xB8\xAD", true},
        {"\xD6\xD0", false},
        {"\xC0\xAF", false},
        {"\xED\xA0\x80", false},
        {"\xE4\xB8", false},
        {"\xF4\x90\x80\x80", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(ToUtf8Guess("\xD6\xD0"), "\xE4\xB8\xAD");
}
