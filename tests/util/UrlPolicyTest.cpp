#include <gtest/gtest.h>

#include "util/UrlPolicy.h"

namespace {

using namespace Kestrum::Util;

TEST(UrlPolicy, OnlyWebAddressesWithAHostAreFollowedAndNeverFromHttpsDownToHttp) {
    struct Row {
        const char* from;
        const char* to;
        bool webAddress;  // IsWebAddress(to)
        bool mayFollow;   // MayFollow(from, to)
    };
    const Row rows[] = {
        {"http://a.example", "http://b.example/OperatorServer?cmd=301", true, true},
        {"http://a.example", "https://b.example", true, true},
        {"https://a.example", "https://b.example:8443/x", true, true},
        {"HTTPS://a.example", "HtTpS://B.example", true, true},
        {"https://a.example", "http://b.example", true, false},
        {"HTTPS://a.example", "http://b.example", true, false},
        {"", "http://127.0.0.1:8080", true, true},
        {"http://a.example", "http://user:pw@b.example/", true, true},
        {"http://a.example", "http://[::1]:80/", true, true},
        {"http://a.example", "ftp://b.example/", false, false},
        {"http://a.example", "file:///etc/passwd", false, false},
        {"http://a.example", "javascript:alert(1)", false, false},
        {"http://a.example", "http:b.example", false, false},
        {"http://a.example", "http://", false, false},
        {"http://a.example", "http:///path", false, false},
        {"http://a.example", "http://:80/", false, false},
        {"http://a.example", "http://user@/", false, false},
        {"http://a.example", "http://[]/", false, false},
        {"http://a.example", " http://b.example", false, false},
        {"http://a.example", "http://b.example/a b", false, false},
        {"http://a.example", "http://b.example/\r\nX: y", false, false},
        {"http://a.example", "", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.from) + " -> " + row.to);
        EXPECT_EQ(IsWebAddress(row.to), row.webAddress);
        EXPECT_EQ(MayFollow(row.from, row.to), row.mayFollow);
    }
}

}  // namespace
