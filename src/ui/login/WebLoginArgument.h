#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace Kestrum::Velquin {

// The first command-line argument of a protocol-URL login: the product's own URL scheme
// "velquin:" with the items operatorID, companyID and (edition 6) token, for example
// "velquin://operatorID=op1/companyID=corp" or, in edition 6,
// "velquin://operatorID=op1&token=abc".
//
// The argument comes from whatever web page or program started the console, so it is read
// as untrusted text: its size is bounded, each item is checked, and nothing but the three
// items is taken from it (never a server address).
class WebLoginArgument {
public:
    // Longest argument read, in bytes: room for a long signed single-sign-on token.
    static constexpr size_t kMaxLength = 16384;
    // Longest operator or company ID, in characters (the login boxes hold 50).
    static constexpr size_t kMaxIdLength = 50;
    // Longest single-sign-on token, in characters: only the argument's own bound, since a
    // signed token can be long and a refused link ends the program in edition 6.
    static constexpr size_t kMaxTokenLength = kMaxLength;

    // The items read from an argument. `error` is empty when the argument can be used;
    // otherwise it says what is wrong with it and the items are empty.
    struct Items {
        // operatorID as read from the "/" pieces in every edition: the value looked up
        // among the remembered operators ("" when unusable).
        std::string lookupOperatorID;
        // The operator ID, company ID and token to log in with when the operator is not
        // remembered (edition 6: operatorID and token of the "&" parts, no company ID).
        std::string operatorID;
        std::string companyID;
        std::string token;
        std::string error;
    };

    // True when the argument, in lower case, contains "velquin:".
    static bool IsProtocolUrl(std::string_view argument);

    // Splits a text into pieces at every `delimiter`: empty pieces between two delimiters
    // count, and so does one after a delimiter at the very end; blanks (any character up
    // to the space) also separate pieces and are dropped around them; a piece in double
    // quotes is taken without them (a doubled quote inside stands for one).
    static std::vector<std::string> Split(std::string_view text, char delimiter);

    // The text after the first "=" of the first piece whose text before "=" equals
    // `name`, ignoring ASCII letter case; "" when no piece has that name. A piece without
    // "=" has no name.
    static std::string ValueOf(const std::vector<std::string>& pieces, std::string_view name);

    // Reads the items for the edition: the argument split at "/"; in edition 6 the third
    // piece (index 2) split again at "&" and operatorID and token read from those parts,
    // in other editions operatorID and companyID from the pieces. Values are
    // percent-decoded once. An argument that is too long, is not UTF-8, holds control
    // characters, names an item twice or holds an over-long item gives an error.
    static Items Read(std::string_view argument, int edition);

    // The argument fit for the log: the value of every "token=" (and "password=") piece
    // or part is replaced by "***", and an over-long argument is cut.
    static std::string Masked(std::string_view argument);

    // Percent-decoding of one value: "%" followed by two hexadecimal digits stands for
    // that byte; any other "%" stays as it is.
    static std::string PercentDecode(std::string_view value);
};

}  // namespace Kestrum::Velquin
