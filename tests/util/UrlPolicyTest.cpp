/*
 * Pins down the address checks with two tables, whose rows each name an address and the result
 * every check must give. The first table ties IsWebAddress and MayFollow together: only http or
 * https with a non-empty host and no blank or control character counts, scheme case is ignored,
 * and a move from https to http is refused. The second table fixes IsCommandAddress,
 * IsPlainFilePath and MayFetchPicture on the same address, so a row also shows how the three
 * relate. SCOPED_TRACE tags each failure with its row.
 */
#include <gtest/gtest.h>

#include "util/UrlPolicy.h"

namespace {

using namespace Kestrum::Util;

// Across the rows MayFollow is true only where IsWebAddress is true, and an empty origin does not
// stop a move.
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
        // The std::string is needed because two C string pointers cannot be joined with '+'.
        SCOPED_TRACE(std::string(row.from) + " -> " + row.to);
        EXPECT_EQ(IsWebAddress(row.to), row.webAddress);
        EXPECT_EQ(MayFollow(row.from, row.to), row.mayFollow);
    }
}

// A command address is told by its path alone, however it is spelt, on any host, scheme
// and port; no other part of the address counts, and only a whole step names a command.
// A picture may come from any web address that is no command address; a plain file path
// is a stricter rule for paths kept inside a folder.
TEST(UrlPolicy, ACommandAddressIsAStepOfThePathWhateverTheSpelling) {
    struct Row {
        const char* url;
        bool command;  // IsCommandAddress
        bool plain;    // IsPlainFilePath
        bool picture;  // MayFetchPicture
    };
    // A command step is still found behind one, two or three layers of percent escaping (%4F,
    // %254F, %25254f), after a real or escaped backslash, after an escaped slash following '..',
    // or with a ';' parameter attached. It may be any step, as in /operatorserver/a.png, and needs
    // no scheme.
    const Row rows[] = {
        {"http://chat.example/chat/OperatorServer?cmd=302", true, true, false},
        {"https://chat.example/OperatorManagerServer?cmd=403", true, true, false},
        {"http://chat.example:8080/CBServer?cmd=550", true, true, false},
        {"http://127.0.0.1:8081/OperatorServer", true, true, false},
        {"http://files.example/operatorserver/a.png", true, true, false},
        {"HTTP://chat.example/chat/OPERATORSERVER;jsessionid=S1?cmd=341", true, false, false},
        {"http://chat.example/chat/cbserver/", true, false, false},
        {"http://chat.example/chat/%4FperatorServer?cmd=302", true, true, false},
        {"http://chat.example/chat/%254FperatorServer?cmd=302", true, false, false},
        {"http://chat.example/chat/%25254fperatorserver", true, false, false},
        {"http://chat.example/chat/x/..%2FOperatorServer", true, false, false},
        {"http://chat.example/chat/x/..;/OperatorServer", true, false, false},
        {"http://chat.example/chat/x/Operator%53erver%3Bv=1", true, false, false},
        {"http://chat.example/chat/x\\OperatorServer", true, false, false},
        {"http://chat.example/chat/x%5cOperatorServer", true, false, false},
        {"http:\\\\chat.example\\OperatorServer", true, false, false},
        {"http://chat.example//OperatorServer", true, false, false},
        {"http://user:pw@chat.example/OperatorServer", true, true, false},
        {"/chat/OperatorServer?cmd=302", true, false, false},
        // The host, the user part, the query and the fragment are no path.
        {"http://operatorserver.example/a.png", false, true, true},
        {"http://cbserver.example:8080/pic/a.png", false, true, true},
        {"http://OperatorServer@files.example/a.png", false, true, true},
        {"http://files.example/get?f=/OperatorServer/a.png", false, true, true},
        {"http://files.example/a.png#/OperatorServer", false, true, true},
        // A name within a step is no command.
        {"http://files.example/OperatorServers.png", false, true, true},
        {"http://files.example/MyOperatorServer.png", false, true, true},
        {"http://chat.example/faq/acme/CBServer01.xml", false, true, true},
        {"http://chat.example/upload/cbserver-screen.png", false, true, true},
        {"http://chat.example/upload/x;CBServer/a.png", false, false, true},
        // Pictures by their exact address, plain file paths or not.
        {"https://files.example:8443/2026/a%20b.jpg?sig=1", false, true, true},
        {"http://files.example/app/a.jpg;jsessionid=0A1B2C", false, false, true},
        {"http://files.example/a//b.png", false, false, true},
        {"http://files.example/", false, false, true},
        {"http://files.example", false, false, true},
        {"http://files.example/a/./b.png", false, false, true},
        {"http://files.example/a/%2e%2e/b.png", false, false, true},
        {"http://files.example/a%253B.png", false, false, true},
        {"http://files.example/a%00.png", false, false, true},
        {"ftp://files.example/a.png", false, false, false},
        {"file:///tmp/a.png", false, false, false},
    };
    // In every row a command address is never a picture. IsPlainFilePath is false for an empty
    // path, a trailing slash, '//', '.' or '..' steps (even escaped), ';', an escaped '%', %00 or
    // a backslash. One escape of an ordinary character, such as %4F or %20, stays plain.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        // MayFetchPicture is true for every http or https row that is no command address, and
        // false for ftp and file.
        EXPECT_EQ(IsCommandAddress(row.url), row.command);
        EXPECT_EQ(IsPlainFilePath(row.url), row.plain);
        EXPECT_EQ(MayFetchPicture(row.url), row.picture);
    }
}

}  // namespace
