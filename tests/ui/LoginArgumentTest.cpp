// The pieces of the login window that need no window: the "velquin:" argument, the
// domain join state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/login/DomainJoin.h"
#include "ui/login/WebLoginArgument.h"

using Kestrum::Velquin::DomainJoin;
using Kestrum::Velquin::DomainJoinInfo;
using Kestrum::Velquin::WebLoginArgument;
using Pieces = std::vector<std::string>;

// IsProtocolUrl accepts the scheme in any letter case and after a leading double quote, but only
// when a colon follows the scheme name: the row without the colon is refused, and so is the empty
// string, so an argument with nothing in it never counts as a protocol login.
TEST(LoginArgument, SchemeIsFoundInAnyLetterCase) {
    EXPECT_TRUE(WebLoginArgument::IsProtocolUrl("velquin://operatorID=a"));
    EXPECT_TRUE(WebLoginArgument::IsProtocolUrl("VELQUIN://operatorID=a"));
    EXPECT_TRUE(WebLoginArgument::IsProtocolUrl("\"Velquin:operatorID=a\""));
    EXPECT_FALSE(WebLoginArgument::IsProtocolUrl("velquin//operatorID=a"));
    EXPECT_FALSE(WebLoginArgument::IsProtocolUrl(""));
}

// Each row gives a text, a delimiter and the pieces Split must return. In the first row the double
// slash leaves an empty piece after the scheme. A trailing delimiter adds a final empty piece, and
// a blank also splits ("a b/c" gives three pieces), yet blanks beside the delimiter add no empty
// piece ("a / b" gives two). Double quotes keep the delimiter and blanks inside one piece, a
// doubled quote inside quotes becomes one quote, and an empty text gives no pieces at all.
TEST(LoginArgument, SplitsIntoPieces) {
    struct Row {
        const char* text;
        char delimiter;
        Pieces pieces;
    };
    const Row rows[] = {
        {"velquin://operatorID=op1/companyID=c1",
         '/',
         {"velquin:", "", "operatorID=op1", "companyID=c1"}},
        {"a/b/", '/', {"a", "b", ""}},
        {"a / b", '/', {"a", "b"}},
        {"a b/c", '/', {"a", "b", "c"}},
        {"a/\"b c/d\"/e", '/', {"a", "b c/d", "e"}},
        {"\"say \"\"hi\"\"\"", '/', {"say \"hi\""}},
        {"operatorID=op1&token=t&x", '&', {"operatorID=op1", "token=t", "x"}},
        {"", '/', {}},
    };
    // SCOPED_TRACE tags any failure with the row's text, since a failure inside the loop would
    // otherwise point only at the shared assertion.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(WebLoginArgument::Split(row.text, row.delimiter), row.pieces);
    }
}

// ValueOf matches the name in any letter case and cuts each piece only at its first '=', so
// "OPERATORid=op=1" yields "op=1". The search stops at the first piece with the name, even when
// that piece's value is empty and a later piece has one.
TEST(LoginArgument, NamedValuesIgnoreCaseAndTakeTheFirstEquals) {
    const Pieces pieces = {"velquin:",   "",      "OPERATORid=op=1",
                           "companyID=", "token", "companyID=c2"};
    EXPECT_EQ(WebLoginArgument::ValueOf(pieces, "operatorID"), "op=1");
    EXPECT_EQ(WebLoginArgument::ValueOf(pieces, "companyID"), "");  // the first piece decides
    EXPECT_EQ(WebLoginArgument::ValueOf(pieces, "token"), "");      // no "=": no name
    EXPECT_EQ(WebLoginArgument::ValueOf(pieces, "missing"), "");
}

// Each row gives an argument, an edition and the items Read must return with no error.
// lookupOperatorID is checked apart from operatorID because they can differ: in the short-token
// edition 6 row the lookup keeps the whole third piece "op6&token=tk", while operatorID stops at
// '&'. Other rows show that item order and letter case do not matter and that a missing item reads
// as empty. Percent escapes are decoded only once, so "%2541" ends as "%41". A quoted piece keeps
// its blank, token items count only in edition 6, and edition 6 leaves companyID empty even when
// the argument has one.
TEST(LoginArgument, ReadsTheItemsOfEachEdition) {
    struct Row {
        const char* name;
        std::string argument;
        int edition;
        std::string lookup;
        const char* operatorID;
        const char* companyID;
        std::string token;
    };
    // The last row expects this 8000-character token back whole and with no error.
    const std::string longToken(8000, 't');  // a signed single-sign-on token
    const std::vector<Row> rows = {
        {"pieces", "velquin://operatorID=op1/companyID=corp", 10, "op1", "op1", "corp", ""},
        {"capitals, order", "VELQUIN://CompanyID=Corp/OperatorId=Op1", 1, "Op1", "Op1", "Corp", ""},
        {"missing company", "velquin://operatorID=op1", 10, "op1", "op1", "", ""},
        {"nothing", "velquin:", 10, "", "", "", ""},
        {"percent-decoded once", "velquin://operatorID=%E5%BC%A0%2541/companyID=a%20b", 10, "张%41",
         "张%41", "a b", ""},
        {"quoted blank", "velquin://\"operatorID=op 1\"/companyID=c", 10, "op 1", "op 1", "c", ""},
        {"token is ignored outside edition 6", "velquin://operatorID=op1/token=t/token=u", 10,
         "op1", "op1", "", ""},
        {"edition 6 reads the third piece at &", "velquin://operatorID=op6&token=tk/companyID=x", 6,
         "op6&token=tk", "op6", "", "tk"},
        {"edition 6 without a third piece", "velquin:/x", 6, "", "", "", ""},
        {"edition 6 with a long token", "velquin://operatorID=op6&token=" + longToken, 6, "", "op6",
         "", longToken},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row here must read with an empty error, so these are the inputs Read accepts.
        auto items = WebLoginArgument::Read(row.argument, row.edition);
        EXPECT_EQ(items.error, "");
        EXPECT_EQ(items.lookupOperatorID, row.lookup);
        EXPECT_EQ(items.operatorID, row.operatorID);
        EXPECT_EQ(items.companyID, row.companyID);
        EXPECT_EQ(items.token, row.token);
    }
}

// Each refused row must leave operatorID and token empty as well as set the error, so a caller
// never gets part of a refused argument. Duplicates count in any letter case and even when the
// values match. Raw bytes that are not UTF-8 refuse the whole argument, while percent-encoded
// control characters or bad bytes are reported against the item that holds them.
TEST(LoginArgument, RefusesArgumentsThatCannotBeTrusted) {
    struct Row {
        const char* name;
        std::string argument;
        int edition;
        const char* error;
    };
    // One character past the fifty that the last check of this test accepts.
    const std::string id51(51, 'x');
    const std::vector<Row> rows = {
        {"duplicated operator", "velquin://operatorID=a/operatorID=b", 10,
         "登录链接中的项目重复: operatorID"},
        {"duplicated company in any case", "velquin://companyID=a/COMPANYID=a/operatorID=o", 10,
         "登录链接中的项目重复: companyID"},
        {"duplicated token", "velquin://operatorID=o&token=a&token=b", 6,
         "登录链接中的项目重复: token"},
        {"over-long operator", "velquin://operatorID=" + id51, 10,
         "登录链接中的项目过长: operatorID"},
        {"over-long argument",
         "velquin://operatorID=o/" + std::string(WebLoginArgument::kMaxLength, 'x'), 10,
         "登录链接过长"},
        {"not UTF-8", "velquin://operatorID=\xB2\xE2", 10, "登录链接含有无法识别的字符"},
        {"encoded control character", "velquin://operatorID=a%0Ab", 10,
         "登录链接中的项目无效: operatorID"},
        {"encoded bytes that are not UTF-8", "velquin://companyID=%FF/operatorID=o", 10,
         "登录链接中的项目无效: companyID"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto items = WebLoginArgument::Read(row.argument, row.edition);
        EXPECT_EQ(items.error, row.error);
        EXPECT_EQ(items.operatorID, "");
        EXPECT_EQ(items.token, "");
    }
    // A long signed token is taken whole, up to the argument's bound.
    const std::string token(1900, 't');
    EXPECT_EQ(WebLoginArgument::Read("velquin://operatorID=o&token=" + token, 6).token, token);
    // Fifty characters (not bytes) are allowed.
    std::string fifty;
    for (int i = 0; i < 50; ++i) fifty += "张";
    EXPECT_EQ(WebLoginArgument::Read("velquin://operatorID=" + fifty, 10).operatorID, fifty);
}

// Masked replaces the values of token and password items with "***", whatever the letter case of
// the name, while a name that only ends in "token" is left alone. The masked value runs to the
// next piece delimiter, and the quote around a quoted piece is kept.
TEST(LoginArgument, MaskedFormHidesTheToken) {
    EXPECT_EQ(WebLoginArgument::Masked("velquin://operatorID=o&token=secret/x"),
              "velquin://operatorID=o&token=***/x");
    EXPECT_EQ(WebLoginArgument::Masked("velquin://TOKEN=abc/password=p"),
              "velquin://TOKEN=***/password=***");
    EXPECT_EQ(WebLoginArgument::Masked("velquin://mytoken=abc"), "velquin://mytoken=abc");
    // The value is masked as far as it is read: ":", ";", "?" belong to it.
    EXPECT_EQ(WebLoginArgument::Masked("velquin://operatorID=op1&token=ab:cd;ef?gh/x"),
              "velquin://operatorID=op1&token=***/x");
    // Quoted values and quoted pieces are masked whole.
    EXPECT_EQ(WebLoginArgument::Masked("velquin://operatorID=o&token=\"se/c\"\"ret\"/x"),
              "velquin://operatorID=o&token=***/x");
    EXPECT_EQ(WebLoginArgument::Masked("velquin://\"token=se cret\"/x"),
              "velquin://\"token=***\"/x");
}

// ConfiguredRealm returns the first listed realm that is marked as configured, even when an
// unconfigured one comes before it, and an empty string when there is none. The realm name is the
// unindented line that opens each entry.
TEST(LoginDomain, ReadsTheJoinStateFromTheRealmTools) {
    const char* joined =
        "corp.example.com\n"
        "  type: kerberos\n"
        "  realm-name: CORP.EXAMPLE.COM\n"
        "  configured: kerberos-member\n"
        "  login-formats: %U@corp.example.com\n";
    const char* discovered = "lab.example\n  type: kerberos\n  configured: no\n";
    EXPECT_EQ(DomainJoin::ConfiguredRealm(joined), "corp.example.com");
    EXPECT_EQ(DomainJoin::ConfiguredRealm(std::string(discovered) + joined), "corp.example.com");
    EXPECT_EQ(DomainJoin::ConfiguredRealm(discovered), "");
    EXPECT_EQ(DomainJoin::ConfiguredRealm(""), "");

    // Both the default_realm under [realms] and the commented-out one must be skipped, or the
    // result would not be the [libdefaults] value.
    const char* krb5 =
        "[realms]\n default_realm = WRONG\n"
        "[libdefaults]\n # default_realm = OLD\n\tdefault_realm = CORP.EXAMPLE.COM\n";
    EXPECT_EQ(DomainJoin::DefaultRealm(krb5), "CORP.EXAMPLE.COM");
    EXPECT_FALSE(DomainJoin::DefaultRealm("[libdefaults]\n dns_lookup_kdc = true\n"));

    using State = DomainJoinInfo::State;
    struct Row {
        const char* name;
        std::optional<std::string> realmList, krb5, user;
        State state;
        std::optional<std::string> userName;
    };
    const std::vector<Row> rows = {
        {"joined", joined, std::nullopt, "alice@CORP.example.com", State::Joined, "alice"},
        {"joined, user of another domain kept whole", joined, std::nullopt, "bob@other",
         State::Joined, "bob@other"},
        {"joined, no user name", joined, std::nullopt, std::nullopt, State::Joined, std::nullopt},
        {"realm tool lists nothing", "", krb5, "alice", State::NotJoined, std::nullopt},
        {"no realm tool, krb5.conf with a realm", std::nullopt, krb5, "alice", State::Joined,
         "alice"},
        {"no realm tool, krb5.conf without one", std::nullopt, "[libdefaults]\n", "alice",
         State::NotJoined, std::nullopt},
        {"neither source", std::nullopt, std::nullopt, "alice", State::Unavailable, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DomainJoinInfo info = DomainJoin::Decide(row.realmList, row.krb5, row.user);
        EXPECT_EQ(info.state, row.state);
        EXPECT_EQ(info.userName, row.userName);
    }
    // Only checks that a name can be found for the account running the test, not what that name
    // is.
    EXPECT_TRUE(DomainJoin::CurrentUserName().has_value());
}
