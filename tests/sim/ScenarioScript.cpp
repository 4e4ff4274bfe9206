/*
 * Parses the line-based scenario script into defs, served files and rules, throwing ScenarioError
 * with a 1-based line number on the first problem. Blank lines and lines starting with '#' are
 * skipped. Each other line is a "def", a "serve" block taken verbatim up to "end", or an
 * at/every/on rule whose single step follows on the same line or in a block up to "end". Lines are
 * split into words, "[tag" openers and "]" closers by Tokenize. ParseItems and ParseStep then
 * build the items and steps from those tokens.
 */
#include "sim/ScenarioScript.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace Kestrum::Sim {
namespace {

// One token of a line. Quotes are removed, and the first '=' outside quotes splits the key from
// the value.
struct Token {
    enum class Kind { Word, Open, Close };
    Kind kind = Kind::Word;
    std::string text;  // Word: the whole word without quotes; Open: the tag
    std::string key;   // Word: the part before the first unquoted '='
    std::string value;
    bool hasEq = false;
};

// Strips leading and trailing whitespace.
std::string Trim(std::string_view s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

std::vector<Token> Tokenize(std::string_view line, int lineNo) {
    std::vector<Token> tokens;
    size_t i = 0;
    auto space = [&](size_t at) { return std::isspace(static_cast<unsigned char>(line[at])); };
    while (i < line.size()) {
        if (space(i)) {
            ++i;
            continue;
        }
        // ']' always closes; it also ends a word, so "a=1]" gives a word and then a closer.
        if (line[i] == ']') {
            tokens.push_back({Token::Kind::Close, "]", {}, {}, false});
            ++i;
            continue;
        }
        // The tag runs to the next space or bracket: "[c a=1]" gives Open "c", Word a=1, Close.
        // "[]" throws.
        if (line[i] == '[') {
            size_t b = ++i;
            while (i < line.size() && !space(i) && line[i] != ']' && line[i] != '[') ++i;
            if (i == b) throw ScenarioError(lineNo, "a '[' without a tag");
            tokens.push_back(
                {Token::Kind::Open, std::string(line.substr(b, i - b)), {}, {}, false});
            continue;
        }
        Token word;
        while (i < line.size() && !space(i) && line[i] != ']' && line[i] != '[') {
            const char c = line[i];
            // Quoted text joins the word without its quotes. An '=' inside the quotes never
            // splits, so "a=b" in quotes is a word without a key.
            if (c == '"') {
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    // A backslash inside quotes takes the next character literally; outside quotes
                    // a backslash is an ordinary character.
                    if (line[i] == '\\' && i + 1 < line.size()) {
                        word.text.push_back(line[i + 1]);
                        i += 2;
                    } else if (line[i] == '"') {
                        ++i;
                        closed = true;
                        break;
                    } else {
                        word.text.push_back(line[i++]);
                    }
                }
                if (!closed) throw ScenarioError(lineNo, "a quoted text without its end");
                continue;
            }
            // Only the first unquoted '=' splits: a=b=c gives key a and value b=c.
            if (c == '=' && !word.hasEq) {
                word.hasEq = true;
                word.key = word.text;
                word.text.push_back(c);
                ++i;
                continue;
            }
            word.text.push_back(c);
            ++i;
        }
        // The value is everything after the key and its '=', quoted parts included: a="x y" gives
        // value x y.
        if (word.hasEq) word.value = word.text.substr(word.key.size() + 1);
        tokens.push_back(std::move(word));
    }
    return tokens;
}

// Reads milliseconds, or seconds with a trailing 's': "250" gives 250, "1.5s" gives 1500.
int64_t ParseMs(const std::string& s, int lineNo) {
    std::string digits = s;
    double factor = 1;
    if (!digits.empty() && digits.back() == 's') {
        digits.pop_back();
        factor = 1000;
    }
    if (digits.empty()) throw ScenarioError(lineNo, "a time without a number: " + s);
    int dots = 0;
    for (char c : digits) {
        dots += c == '.';
        // Only digits and at most one dot are accepted, so signs, exponents and a lone "." throw.
        if ((!std::isdigit(static_cast<unsigned char>(c)) && c != '.') || dots > 1 || digits == ".")
            throw ScenarioError(lineNo, "not a time: " + s);
    }
    const double value = std::strtod(digits.c_str(), nullptr) * factor;
    // The bound keeps the later cast to int64_t in range.
    if (!std::isfinite(value) || value > 1e12)
        throw ScenarioError(lineNo, "time out of range: " + s);
    // Rounds to the nearest millisecond, with halves going away from zero.
    return static_cast<int64_t>(std::llround(value));
}

// "1s~2s" gives min 1000 and max 2000; without '~', min and max are equal.
ScenarioTime ParseTime(const std::string& s, int lineNo) {
    ScenarioTime t;
    const size_t tilde = s.find('~');
    t.min = ParseMs(s.substr(0, tilde), lineNo);
    t.max = tilde == std::string::npos ? t.min : ParseMs(s.substr(tilde + 1), lineNo);
    if (t.max < t.min) throw ScenarioError(lineNo, "a range whose end is before its start: " + s);
    return t;
}

// Accepts one to six digits only, so the value fits in an int and is never negative.
int ParseCode(const Token* token, int lineNo) {
    if (!token || token->kind != Token::Kind::Word || token->text.empty() || token->text.size() > 6)
        throw ScenarioError(lineNo, "a command or message code is due");
    for (char c : token->text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            throw ScenarioError(lineNo, "not a code: " + token->text);
    return std::atoi(token->text.c_str());
}

// Items from tokens[pos] on, up to the end or (inside a child) its ']'.
std::vector<ScenarioItem> ParseItems(const std::vector<Token>& tokens, size_t& pos, int lineNo,
                                     bool inChild) {
    std::vector<ScenarioItem> items;
    while (pos < tokens.size()) {
        const Token& t = tokens[pos];
        // A ']' ends only a child; at the top level it throws.
        if (t.kind == Token::Kind::Close) {
            if (!inChild) throw ScenarioError(lineNo, "a ']' without its '['");
            ++pos;
            return items;
        }
        ++pos;
        if (t.kind == Token::Kind::Open) {
            ScenarioItem child{ScenarioItem::Kind::Child, t.text, {}, {}};
            // Recurses on the shared pos, which stops just past the child's ']'.
            child.children = ParseItems(tokens, pos, lineNo, true);
            items.push_back(std::move(child));
        } else if (!t.text.empty() && t.text[0] == '@') {
            if (t.text.size() == 1) throw ScenarioError(lineNo, "an '@' without a name");
            items.push_back({ScenarioItem::Kind::Def, {}, t.text.substr(1), {}});
        } else if (t.hasEq && !t.key.empty()) {
            items.push_back({ScenarioItem::Kind::Attribute, t.key, t.value, {}});
        } else {
            throw ScenarioError(lineNo, "neither key=value, @def nor [child]: " + t.text);
        }
    }
    // Running out of tokens inside a child means its '[' was never closed.
    if (inChild) throw ScenarioError(lineNo, "a '[' without its ']'");
    return items;
}

// "[+DELAY] send CODE ITEM..." from tokens[pos] on.
ScenarioStep ParseStep(const std::vector<Token>& tokens, size_t pos, int lineNo) {
    ScenarioStep step;
    // A leading word starting with '+' is the step's delay.
    if (pos < tokens.size() && tokens[pos].kind == Token::Kind::Word && !tokens[pos].text.empty() &&
        tokens[pos].text[0] == '+') {
        step.delay = ParseTime(tokens[pos].text.substr(1), lineNo);
        ++pos;
    }
    const bool word = pos < tokens.size() && tokens[pos].kind == Token::Kind::Word;
    if (word && tokens[pos].text == "def") {
        ++pos;
        if (pos >= tokens.size() || tokens[pos].kind != Token::Kind::Word || tokens[pos].hasEq ||
            tokens[pos].text.empty())
            throw ScenarioError(lineNo, "a def needs a name");
        // The name is kept raw, and any variables in it are expanded only when the step fires.
        step.define = tokens[pos++].text;
        step.items = ParseItems(tokens, pos, lineNo, false);
        for (const ScenarioItem& item : step.items)
            if (item.kind != ScenarioItem::Kind::Attribute)
                throw ScenarioError(lineNo, "a def holds key=value items only");
        return step;
    }
    if (!word || tokens[pos].text != "send")
        throw ScenarioError(lineNo, "\"send\" or \"def\" is due");
    ++pos;
    // A missing code token is reported as "a command or message code is due".
    step.code = ParseCode(pos < tokens.size() ? &tokens[pos] : nullptr, lineNo);
    ++pos;
    step.items = ParseItems(tokens, pos, lineNo, false);
    return step;
}

// Returns the token at pos only if it is a word, so a bracket token reads as missing.
const Token* At(const std::vector<Token>& tokens, size_t pos) {
    return pos < tokens.size() && tokens[pos].kind == Token::Kind::Word ? &tokens[pos] : nullptr;
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>* Scenario::FindDef(
    std::string_view name) const {
    // Returns the first def with that name, or null.
    for (const auto& [n, attrs] : defs)
        if (n == name) return &attrs;
    return nullptr;
}

Scenario ParseScenario(std::string_view text) {
    Scenario scenario;
    std::vector<std::string> lines;
    // The loop runs up to and including text.size(), so text ending in '\n' yields a final empty
    // line, and empty text yields one empty line.
    for (size_t b = 0; b <= text.size();) {
        size_t e = text.find('\n', b);
        if (e == std::string_view::npos) e = text.size();
        std::string line(text.substr(b, e - b));
        // Strips a CR, so CRLF scripts parse the same way.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        b = e + 1;
    }
    size_t n = 0;
    // Takes lines until one that trims to "end". Each line goes to take with its 1-based number.
    // Reaching the end of the text throws at the header line.
    auto blockLines = [&](int headerLine, const auto& take) {
        for (;;) {
            if (n >= lines.size()) throw ScenarioError(headerLine, "a block without its \"end\"");
            const std::string line = lines[n++];
            if (Trim(line) == "end") return;
            take(line, static_cast<int>(n));
        }
    };
    while (n < lines.size()) {
        const int lineNo = static_cast<int>(n) + 1;
        const std::string line = Trim(lines[n++]);
        // Only lines at this level are trimmed before the check, and serve bodies keep their lines
        // as written.
        if (line.empty() || line[0] == '#') continue;
        const std::vector<Token> tokens = Tokenize(line, lineNo);
        const std::string keyword = At(tokens, 0) ? tokens[0].text : "";
        if (keyword == "def") {
            const Token* name = At(tokens, 1);
            if (!name || name->hasEq) throw ScenarioError(lineNo, "a def needs a name");
            size_t pos = 2;
            std::vector<std::pair<std::string, std::string>> attrs;
            for (const ScenarioItem& item : ParseItems(tokens, pos, lineNo, false)) {
                if (item.kind != ScenarioItem::Kind::Attribute)
                    throw ScenarioError(lineNo, "a def holds key=value items only");
                attrs.emplace_back(item.key, item.value);
            }
            // A later top-level def of the same name replaces the earlier attributes in place,
            // keeping its position.
            bool replaced = false;
            for (auto& [n2, a] : scenario.defs)
                if (n2 == name->text) {
                    a = attrs;
                    replaced = true;
                }
            if (!replaced) scenario.defs.emplace_back(name->text, std::move(attrs));
            continue;
        }
        if (keyword == "serve") {
            const Token* path = At(tokens, 1);
            const Token* type = At(tokens, 2);
            // Exactly three tokens are allowed; the path must start with '/'.
            if (!path || !type || tokens.size() != 3 || path->text.empty() || path->text[0] != '/')
                throw ScenarioError(lineNo, "serve PATH TYPE, the path beginning with '/'");
            ScenarioFile file{path->text, type->text, {}};
            bool first = true;
            blockLines(lineNo, [&](const std::string& body, int) {
                // Body lines are joined with '\n', with no trailing newline.
                if (!first) file.body += '\n';
                file.body += body;
                first = false;
            });
            scenario.files.push_back(std::move(file));
            continue;
        }
        ScenarioRule rule;
        rule.line = lineNo;
        size_t pos = 1;
        if (keyword == "at") {
            rule.kind = ScenarioRule::Kind::At;
            const Token* t = At(tokens, pos++);
            if (!t) throw ScenarioError(lineNo, "at TIME is due");
            rule.at = ParseTime(t->text, lineNo);
        } else if (keyword == "every") {
            rule.kind = ScenarioRule::Kind::Every;
            const Token* t = At(tokens, pos++);
            if (!t) throw ScenarioError(lineNo, "every PERIOD is due");
            rule.period = ParseTime(t->text, lineNo);
            // A period above 0 makes each repeat of an "every" rule fall later than the one
            // before.
            if (rule.period.min <= 0) throw ScenarioError(lineNo, "a period must be above 0");
            // "from" and "times" may come in any order, each with one argument; a repeated option
            // overrides the earlier one.
            for (;;) {
                const Token* w = At(tokens, pos);
                const Token* arg = At(tokens, pos + 1);
                if (w && w->text == "from" && arg) {
                    rule.at = ParseTime(arg->text, lineNo);
                    rule.hasFrom = true;
                } else if (w && w->text == "times" && arg) {
                    // The count goes through ParseMs, so an 's' suffix multiplies it by 1000.
                    rule.times = ParseMs(arg->text, lineNo);
                } else {
                    break;
                }
                pos += 2;
            }
        } else if (keyword == "on") {
            rule.kind = ScenarioRule::Kind::On;
            rule.code = ParseCode(At(tokens, pos++), lineNo);
            if (const Token* w = At(tokens, pos); w && w->text == "if") {
                ++pos;
                while (const Token* c = At(tokens, pos)) {
                    // Conditions run until the first word without key=value; that word starts the
                    // inline step.
                    if (!c->hasEq || c->key.empty()) break;
                    rule.conditions.emplace_back(c->key, c->value);
                    ++pos;
                }
                if (rule.conditions.empty()) throw ScenarioError(lineNo, "if key=value is due");
            }
        } else {
            throw ScenarioError(lineNo, "unknown line: " + line);
        }
        // Tokens left on the line form the single inline step; otherwise the steps come in a
        // block.
        if (pos < tokens.size()) {
            rule.steps.push_back(ParseStep(tokens, pos, lineNo));
        } else {
            blockLines(lineNo, [&](const std::string& body, int bodyLine) {
                const std::string trimmed = Trim(body);
                if (trimmed.empty() || trimmed[0] == '#') return;
                rule.steps.push_back(ParseStep(Tokenize(trimmed, bodyLine), 0, bodyLine));
            });
            // A block must hold at least one step; blank and '#' lines inside it do not count.
            if (rule.steps.empty()) throw ScenarioError(lineNo, "a block without a step");
        }
        scenario.rules.push_back(std::move(rule));
    }
    return scenario;
}

}  // namespace Kestrum::Sim
