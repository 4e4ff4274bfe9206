// The file push command: its request, the file it owns, and the files it refuses.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "protocol/up/LMUpMessage.h"
#include "protocol/up/PushFile.h"
#include "support/TestSupport.h"

namespace Kestrum::Velquin {
namespace {

// Counts this process's open descriptors by listing /proc/self/fd, so these tests need Linux. The
// listing's own descriptor is counted alike on every call, so differences between two calls stay
// exact.
size_t OpenDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Each test gets a new temporary folder to hold the files the commands open.
class PushFileTest : public ::testing::Test {
protected:
    ::Kestrum::Test::TempProgramFolder dir_;
};

TEST_F(PushFileTest, RequestForARealFile) {
    dir_.Write("x y.txt", "0123456789");
    PushFile push("vis1", 2, dir_.File("x y.txt"), 0, 0);

    EXPECT_EQ(push.GetCode(), 331);
    EXPECT_EQ(push.GetFileName(), "x y.txt");
    EXPECT_EQ(push.GetFileSize(), 10);
    // fna is the last part of the path with its blank written as %20. rid and jsessionid start
    // empty, but their keys are still written.
    EXPECT_EQ(push.GetUrl(),
              "cmd=331&pid=vis1&ptp=2&fna=x%20y.txt&fsz=10&act=0&rid=&isFreUFile=0&jsessionid=");
    EXPECT_EQ(push.GetForm(), (UpForm{UpMethod::RawPost, {}}));

    // The pusher fills the rid; the command's file is the body, read from its start.
    push.SetRid("77");
    EXPECT_EQ(push.GetUrl(),
              "cmd=331&pid=vis1&ptp=2&fna=x%20y.txt&fsz=10&act=0&rid=77&isFreUFile=0&jsessionid=");
    char buf[32] = {};
    ASSERT_NE(push.GetFile(), nullptr);
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, push.GetFile()), 10u);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
}

// The size is read once: the file has 3 bytes when the command is built, and appending "defgh"
// later still leaves fsz at 3.
TEST_F(PushFileTest, SizeIsTakenAtConstruction) {
    dir_.Write("grow.bin", "abc");
    PushFile push("op2", 5, dir_.File("grow.bin"), 1, 1);
    std::ofstream(dir_.File("grow.bin"), std::ios::app) << "defgh";
    EXPECT_EQ(push.GetFileSize(), 3);
    EXPECT_EQ(push.GetUrl(),
              "cmd=331&pid=op2&ptp=5&fna=grow.bin&fsz=3&act=1&rid=&isFreUFile=1&jsessionid=");
}

// & and = in pid and fna are escaped so they cannot start new keys, and the Chinese name appears
// as its UTF-8 percent bytes.
TEST_F(PushFileTest, NameAndReceiverCannotAddKeys) {
    dir_.Write("报告&1=2.txt", "");
    PushFile push("v&x=1", 2, dir_.File("报告&1=2.txt"), 0, 0);
    EXPECT_EQ(push.GetUrl(),
              "cmd=331&pid=v%26x%3D1&ptp=2&fna=%E6%8A%A5%E5%91%8A%261%3D2.txt&fsz=0&act=0&rid="
              "&isFreUFile=0&jsessionid=");
}

// Comparing descriptor counts checks that a constructor which throws leaves nothing open, whether
// the file is missing, is a folder or has an empty path.
TEST_F(PushFileTest, MissingFileOrFolderFailsCleanly) {
    const size_t before = OpenDescriptors();
    EXPECT_THROW(PushFile("vis1", 2, dir_.File("missing.txt"), 0, 0), PushFileError);
    EXPECT_THROW(PushFile("vis1", 2, dir_.Path(), 0, 0), PushFileError);
    EXPECT_THROW(PushFile("vis1", 2, "", 0, 0), PushFileError);
    EXPECT_EQ(OpenDescriptors(), before);
}

// 2147483648 is 2^31, one past the largest int32 value. The check below shows that 2147483647 is
// accepted and reaches the query unchanged.
TEST_F(PushFileTest, FilesOf2GiBOrMoreAreRefused) {
    const std::string big = dir_.File("big.bin");
    std::ofstream(big).close();
    std::filesystem::resize_file(big, 2147483648ull);  // sparse: no disk space used
    EXPECT_THROW(PushFile("vis1", 2, big, 0, 0), PushFileError);

    std::filesystem::resize_file(big, 2147483647ull);
    PushFile largest("vis1", 2, big, 0, 0);
    EXPECT_EQ(largest.GetFileSize(), 2147483647);
    EXPECT_NE(largest.GetUrl().find("&fsz=2147483647&"), std::string::npos);
}

// Deleting through the LMUpMessage pointer must close the file, which requires the destruction to
// reach PushFile's destructor.
TEST_F(PushFileTest, DeletingTheCommandClosesItsFile) {
    dir_.Write("a.txt", "a");
    const size_t before = OpenDescriptors();
    std::unique_ptr<LMUpMessage> cmd =
        std::make_unique<PushFile>("vis1", 2, dir_.File("a.txt"), 0, 0);
    EXPECT_EQ(OpenDescriptors(), before + 1);
    cmd.reset();
    EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace Kestrum::Velquin
