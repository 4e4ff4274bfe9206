/*
 * Checks the MD5 and Base64 helpers against fixed digests and encodings. MD5String hashes a byte
 * string with a fresh CMd5A and returns lowercase hex, and Base64Encode and Base64EncodePacket
 * turn bytes into padded Base64 text. Each table is walked in a loop with the input streamed into
 * the failure message, so a mismatch names its case.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/Gbk.h"
#include "util/Base64.h"
#include "util/Md5.h"

namespace V = Kestrum::Velquin;

TEST(Md5, Rfc1321TestSuite) {
    struct {
        const char* in;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(V::CMd5A().MD5String(c.in), c.digest) << c.in;
}

// MD5 pads with one 0x80 byte and an 8-byte length, so 55 bytes is the longest input that fits one
// 64-byte block, 56 spills into a second, and 64 and 65 cross a full block; the million-byte case
// runs thousands of blocks.
TEST(Md5, BlockBoundariesAndLongInput) {
    // Lengths around the 56- and 64-byte padding boundaries, checked against md5sum.
    struct {
        size_t length;
        const char* digest;
    } cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"}, {56, "3b0c8ac703f828b04c6c197006d17218"},
        {63, "b06521f39153d618550606be297466d5"}, {64, "014842d480b571495a4a0363793f7367"},
        {65, "c743a45e0d2e6a95cb859adae0248435"}, {1000000, "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(V::CMd5A().MD5String(std::string(c.length, 'a')), c.digest) << c.length;
    }
}

TEST(Md5, HashesTheBytesAsGiven) {
    // The caller picks the code page: GBK bytes and UTF-8 bytes hash differently.
    const std::string gbk = Kestrum::Platform::Utf8ToGbk("中");
    ASSERT_EQ(gbk, "\xD6\xD0");
    EXPECT_NE(V::CMd5A().MD5String(gbk), V::CMd5A().MD5String("中"));
    EXPECT_EQ(V::CMd5A().MD5String(gbk), V::CMd5A().MD5String("\xD6\xD0"));
}

// Each thread writes only its own slot of an int vector; a vector<bool> packs slots into shared
// words, so neighbouring writes would race. Eight threads hashing 500 times each would catch any
// state shared between instances that mixes results.
TEST(Md5, ThreadsDoNotDisturbEachOther) {
    std::vector<std::thread> threads;
    std::vector<int> ok(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &ok] {
            bool good = true;
            for (int i = 0; i < 500; ++i) {
                good &= V::CMd5A().MD5String("abc") == "900150983cd24fb0d6963f7d28e17f72";
            }
            ok[t] = good;
        });
    }
    for (auto& th : threads) th.join();
    for (int v : ok) EXPECT_EQ(v, 1);
}

TEST(Base64, Rfc4648Vectors) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) EXPECT_EQ(V::Base64Encode(c.in), c.out) << c.in;
}

TEST(Base64, BinaryAndLongInput) {
    // 00 FF FE splits into the 6-bit groups 0, 15, 63 and 62, giving A, P, / and +; FB FF gives
    // 62, 63 and 60 plus one pad, so both symbols past letters and digits are covered.
    EXPECT_EQ(V::Base64Encode(std::string("\x00\xFF\xFE", 3)), "AP/+");
    EXPECT_EQ(V::Base64Encode(std::string("\xFB\xFF", 2)), "+/8=");
    // Two 57-byte runs make 114 bytes, 38 groups of three and 152 characters, well past a
    // 76-character line; the output must still hold no line breaks.
    const std::string long57(57, 'x');
    const std::string out = V::Base64Encode(long57 + long57);
    EXPECT_EQ(out.size(), 4u * 38u);
    EXPECT_EQ(out.find_first_of("\r\n"), std::string::npos);
}

TEST(Base64, Packet) {
    const unsigned char in[3] = {'M', 'a', 'n'};
    // The packet writes exactly four characters with no terminator, hence the explicit length; 2
    // and 1 input bytes give one and two pad signs.
    char out[4];
    V::Base64EncodePacket(in, 3, out);
    EXPECT_EQ(std::string(out, 4), "TWFu");
    V::Base64EncodePacket(in, 2, out);
    EXPECT_EQ(std::string(out, 4), "TWE=");
    V::Base64EncodePacket(in, 1, out);
    EXPECT_EQ(std::string(out, 4), "TQ==");
}
