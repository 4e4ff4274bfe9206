/*
 * Repairs server XML that failed to parse by rewriting HTML entities. Entities builds, once per
 * process, two maps from the name table, one of exact names and one of ASCII-lower-cased names, so
 * GetCode tries the exact spelling first and the case-folded one second. unescape first rewrites
 * the typographic entities to plain characters with ReplaceAllInPlace. It then scans every '&' to
 * ';' span, drops the span when IsDropped finds a known name or a numeric reference, and copies
 * everything else unchanged. A failure in a lookup or in the scan is logged and ends that step
 * early.
 */
#include "util/Entities.h"

#include <new>

#include "platform/AsciiText.h"
#include "platform/DebugOutput.h"

namespace Kestrum::Velquin {
namespace {

// One row of the name table; the code is the Unicode code point.
struct EntityName {
    const char* name;
    int64_t code;
};

// HTML 4.01 named entities by code point, without amp, lt, gt, quot, nbsp (which XML
// or the chat pages keep) and yuml, plus apos.
constexpr EntityName kEntities[] = {
    {"apos", 39},     {"iexcl", 161},    {"cent", 162},     {"pound", 163},   {"curren", 164},
    {"yen", 165},     {"brvbar", 166},   {"sect", 167},     {"uml", 168},     {"copy", 169},
    {"ordf", 170},    {"laquo", 171},    {"not", 172},      {"shy", 173},     {"reg", 174},
    {"macr", 175},    {"deg", 176},      {"plusmn", 177},   {"sup2", 178},    {"sup3", 179},
    {"acute", 180},   {"micro", 181},    {"para", 182},     {"middot", 183},  {"cedil", 184},
    {"sup1", 185},    {"ordm", 186},     {"raquo", 187},    {"frac14", 188},  {"frac12", 189},
    {"frac34", 190},  {"iquest", 191},   {"Agrave", 192},   {"Aacute", 193},  {"Acirc", 194},
    {"Atilde", 195},  {"Auml", 196},     {"Aring", 197},    {"AElig", 198},   {"Ccedil", 199},
    {"Egrave", 200},  {"Eacute", 201},   {"Ecirc", 202},    {"Euml", 203},    {"Igrave", 204},
    {"Iacute", 205},  {"Icirc", 206},    {"Iuml", 207},     {"ETH", 208},     {"Ntilde", 209},
    {"Ograve", 210},  {"Oacute", 211},   {"Ocirc", 212},    {"Otilde", 213},  {"Ouml", 214},
    {"times", 215},   {"Oslash", 216},   {"Ugrave", 217},   {"Uacute", 218},  {"Ucirc", 219},
    {"Uuml", 220},    {"Yacute", 221},   {"THORN", 222},    {"szlig", 223},   {"agrave", 224},
    {"aacute", 225},  {"acirc", 226},    {"atilde", 227},   {"auml", 228},    {"aring", 229},
    {"aelig", 230},   {"ccedil", 231},   {"egrave", 232},   {"eacute", 233},  {"ecirc", 234},
    {"euml", 235},    {"igrave", 236},   {"iacute", 237},   {"icirc", 238},   {"iuml", 239},
    {"eth", 240},     {"ntilde", 241},   {"ograve", 242},   {"oacute", 243},  {"ocirc", 244},
    {"otilde", 245},  {"ouml", 246},     {"divide", 247},   {"oslash", 248},  {"ugrave", 249},
    {"uacute", 250},  {"ucirc", 251},    {"uuml", 252},     {"yacute", 253},  {"thorn", 254},
    {"OElig", 338},   {"oelig", 339},    {"Scaron", 352},   {"scaron", 353},  {"Yuml", 376},
    {"fnof", 402},    {"circ", 710},     {"tilde", 732},    {"Alpha", 913},   {"Beta", 914},
    {"Gamma", 915},   {"Delta", 916},    {"Epsilon", 917},  {"Zeta", 918},    {"Eta", 919},
    {"Theta", 920},   {"Iota", 921},     {"Kappa", 922},    {"Lambda", 923},  {"Mu", 924},
    {"Nu", 925},      {"Xi", 926},       {"Omicron", 927},  {"Pi", 928},      {"Rho", 929},
    {"Sigma", 931},   {"Tau", 932},      {"Upsilon", 933},  {"Phi", 934},     {"Chi", 935},
    {"Psi", 936},     {"Omega", 937},    {"alpha", 945},    {"beta", 946},    {"gamma", 947},
    {"delta", 948},   {"epsilon", 949},  {"zeta", 950},     {"eta", 951},     {"theta", 952},
    {"iota", 953},    {"kappa", 954},    {"lambda", 955},   {"mu", 956},      {"nu", 957},
    {"xi", 958},      {"omicron", 959},  {"pi", 960},       {"rho", 961},     {"sigmaf", 962},
    {"sigma", 963},   {"tau", 964},      {"upsilon", 965},  {"phi", 966},     {"chi", 967},
    {"psi", 968},     {"omega", 969},    {"thetasym", 977}, {"upsih", 978},   {"piv", 982},
    {"ensp", 8194},   {"emsp", 8195},    {"thinsp", 8201},  {"zwnj", 8204},   {"zwj", 8205},
    {"lrm", 8206},    {"rlm", 8207},     {"ndash", 8211},   {"mdash", 8212},  {"lsquo", 8216},
    {"rsquo", 8217},  {"sbquo", 8218},   {"ldquo", 8220},   {"rdquo", 8221},  {"bdquo", 8222},
    {"dagger", 8224}, {"Dagger", 8225},  {"bull", 8226},    {"hellip", 8230}, {"permil", 8240},
    {"prime", 8242},  {"Prime", 8243},   {"lsaquo", 8249},  {"rsaquo", 8250}, {"oline", 8254},
    {"frasl", 8260},  {"euro", 8364},    {"image", 8465},   {"weierp", 8472}, {"real", 8476},
    {"trade", 8482},  {"alefsym", 8501}, {"larr", 8592},    {"uarr", 8593},   {"rarr", 8594},
    {"darr", 8595},   {"harr", 8596},    {"crarr", 8629},   {"lArr", 8656},   {"uArr", 8657},
    {"rArr", 8658},   {"dArr", 8659},    {"hArr", 8660},    {"forall", 8704}, {"part", 8706},
    {"exist", 8707},  {"empty", 8709},   {"nabla", 8711},   {"isin", 8712},   {"notin", 8713},
    {"ni", 8715},     {"prod", 8719},    {"sum", 8721},     {"minus", 8722},  {"lowast", 8727},
    {"radic", 8730},  {"prop", 8733},    {"infin", 8734},   {"ang", 8736},    {"and", 8743},
    {"or", 8744},     {"cap", 8745},     {"cup", 8746},     {"int", 8747},    {"there4", 8756},
    {"sim", 8764},    {"cong", 8773},    {"asymp", 8776},   {"ne", 8800},     {"equiv", 8801},
    {"le", 8804},     {"ge", 8805},      {"sub", 8834},     {"sup", 8835},    {"nsub", 8836},
    {"sube", 8838},   {"supe", 8839},    {"oplus", 8853},   {"otimes", 8855}, {"perp", 8869},
    {"sdot", 8901},   {"lceil", 8968},   {"rceil", 8969},   {"lfloor", 8970}, {"rfloor", 8971},
    {"lang", 9001},   {"rang", 9002},    {"loz", 9674},     {"spades", 9824}, {"clubs", 9827},
    {"hearts", 9829}, {"diams", 9830},
};

// Replaces every occurrence of `from`, searching only the original text, so inserted text such as
// "--" is never scanned again for matches.
void ReplaceAllInPlace(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    size_t pos = 0;
    size_t hit = text.find(from);
    // With nothing to replace, the string is left untouched and no copy is built.
    if (hit == std::string::npos) return;
    out.reserve(text.size());
    while (hit != std::string::npos) {
        out.append(text, pos, hit - pos).append(to);
        pos = hit + from.size();
        hit = text.find(from, pos);
    }
    out.append(text, pos, std::string::npos);
    // The rebuilt string takes the place of the original in one swap.
    text.swap(out);
}

// A decimal number in the range of a 32-bit integer, with an optional sign.
bool ParseDecimal(std::string_view s, int64_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // An empty string or a lone sign is not a number.
    if (i == s.size()) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
        // Stopping once the magnitude passes 2147483648 keeps v from overflowing on long digit
        // strings; that exact value still passes here so that "-2147483648" can be accepted.
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    // Checked after the sign is applied: "2147483648" fails here, "-2147483648" passes.
    if (v > 2147483647LL || v < -2147483648LL) return false;
    value = v;
    return true;
}

// True when the entity "&name;" is removed by the repair.
bool IsDropped(std::string_view name, const Entities& table) {
    // The only caller rejects empty names first, so name[0] exists.
    if (name[0] == '#') {
        if (name.size() == 1) return false;  // "&#;"
        // Any hexadecimal reference is dropped, whatever follows the x: "&#x41;" and "&#xzz;"
        // alike.
        if (name[1] == 'x' || name[1] == 'X') return true;
        int64_t value = 0;
        // A decimal reference such as "&#65;" is dropped when it parses within 32-bit range and is
        // not -1; "&#65a;" or "&#99999999999;" is kept as written.
        return ParseDecimal(name.substr(1), value) && value != -1;
    }
    // A named entity is dropped when GetCode knows it in any case, so "&Copy;" goes, but "&amp;",
    // absent from the table, stays.
    return table.GetCode(name) != -1;
}

}  // namespace

// Reached only through GetInstance; every table row goes into both maps.
Entities::Entities() {
    for (const auto& e : kEntities) {
        codes_.emplace(e.name, e.code);
        // Names that differ only in case (Agrave, agrave) fold to the first one listed.
        folded_.emplace(Platform::AsciiLowerCopy(e.name), e.code);
    }
}

const Entities& Entities::GetInstance() {
    static const Entities instance;  // made once, safely, on first use from any thread
    return instance;
}

// Trying the exact spelling first keeps "agrave" at 224, although its fold matches "Agrave"; only
// after that does the lower-cased name decide, so "AGRAVE" gives 192, the first row of that fold.
int64_t Entities::GetCode(std::string_view name) const {
    // Building the key strings can throw std::bad_alloc; the failure is logged and the name counts
    // as unknown.
    try {
        const auto exact = codes_.find(std::string(name));
        if (exact != codes_.end()) return exact->second;
        const auto folded = folded_.find(Platform::AsciiLowerCopy(name));
        return folded != folded_.end() ? folded->second : -1;
    } catch (const std::exception& e) {
        Platform::DebugOutput(std::string("Entities::GetCode ") + e.what());
        return -1;
    }
}

// Works in two passes over a copy of the input: fixed replacements of the typographic entities,
// then the scan that removes known entities and numeric references.
std::string Entities::unescape(std::string_view input) {
    std::string text(input);
    // The double quotes are written as "&quot;", which the scan below keeps and the parser
    // reads as a double quote: a bare one would end the attribute value it stands in (the
    // server writes its values in double quotes), so that a visitor's typographic quotes
    // would break the batch or add attributes the server never sent.
    static constexpr std::pair<std::string_view, std::string_view> kTypographic[] = {
        {"&ldquo;", "&quot;"}, {"&rdquo;", "&quot;"}, {"&bdquo;", "&quot;"}, {"&middot;", "."},
        {"&lsquo;", "'"},      {"&rsquo;", "'"},      {"&apos;", "'"},       {"&ndash;", "-"},
        {"&mdash;", "--"},     {"&hellip;", "..."},
    };
    // Each pattern is replaced over the whole text before the next one; "&apos;" becomes "'" here
    // instead of being dropped later by the scan, as its table entry would cause.
    for (const auto& [from, to] : kTypographic) ReplaceAllInPlace(text, from, to);

    try {
        const Entities& table = GetInstance();
        std::string out;
        out.reserve(text.size());
        size_t i = 0;
        // Set once a search for ';' fails: no later '&' can have a ';' after it, so the rest of
        // the text is not searched again and the scan stays linear.
        bool noMoreSemicolons = false;
        while (i < text.size()) {
            const size_t amp = text.find('&', i);
            if (amp == std::string::npos) {
                out.append(text, i, std::string::npos);
                break;
            }
            out.append(text, i, amp - i);
            const size_t semi = noMoreSemicolons ? std::string::npos : text.find(';', amp + 1);
            // An '&' with no ';' anywhere after it is copied as a literal, and the scan resumes
            // just past it.
            if (semi == std::string::npos) {
                noMoreSemicolons = true;
                out.push_back('&');
                i = amp + 1;
                continue;
            }
            // The name is everything between the '&' and the first ';', blanks included: in "a &
            // b; c" it is " b", which no rule drops, so "& b;" stays as written.
            const std::string_view name(text.data() + amp + 1, semi - amp - 1);
            // A kept span is copied whole, from '&' through ';'; "&;" is kept too.
            if (name.empty() || !IsDropped(name, table)) {
                out.append(text, amp, semi - amp + 1);
            }
            i = semi + 1;
        }
        return out;
    } catch (const std::exception& e) {
        // On failure the text comes back with the typographic replacements done and no entity
        // removed.
        Platform::DebugOutput(std::string("unescape") + e.what());
        return text;
    }
}

}  // namespace Kestrum::Velquin
