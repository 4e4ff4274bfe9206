#pragma once
// The simulated server's scenario script: what the server sends when, and how it reacts to
// the console's commands. A script is a text, read line by line:
//
//   # a comment (a line whose first non-blank character is '#')
//   def NAME key=value ...          a named attribute set (operators, visitors)
//   serve PATH TYPE                 a file the server answers at PATH (below its root path),
//   ...lines...                     the lines up to a line "end" are its body
//   end
//   at TIME ACTION                  once, TIME after the scenario started
//   every PERIOD [from TIME] [times N] ACTION
//                                   again and again (first at TIME, default one PERIOD)
//   on CODE [if key=value ...] ACTION
//                                   for every request with that command code (and those
//                                   query or form values)
//
// ACTION is one step, or nothing: then the lines up to "end" are the steps, every DELAY
// counted from the step before. A step is "[+DELAY] send CODE ITEM..." or
// "[+DELAY] def NAME key=value...": the latter makes (or replaces) a def when its rule
// fires, its name and values expanded then (e.g. "def a$i vna=..." for the visitor of a
// round, whom a later reaction finds by "@$visitorID"). A send step sends one message
// element <m tp="CODE" tm="..." .../> per ITEM set:
//   key=value        an attribute ("text=..." is the element's text)
//   @NAME            the attributes of a def (none when there is no such def); they also
//                    become variables ($oid, $ona ...) for the values of the same element
//   @PREFIX*         one element per def whose name begins with PREFIX, in script order
//   @~PREFIX*        one such def, drawn at random
//   @...(KEY,KEY)    only those attributes of the def, "()" none (all still become
//                    variables)
//   [TAG ITEM... ]   a child element (nested brackets make nested children)
// Values are bare words or "quoted text" (\" and \\ inside); in a value (and in a def's
// name after @), {a|b|c} is one alternative drawn at random, then $name or ${name} is a
// variable: $me (the console's operator ID), $now (the server's clock in ms when the step
// is due), $i (the round of an every rule, from 1), and for a reaction the request's query
// and form values ($visitorID, $operatorID, $msgContent ...). An unknown variable is empty.
// TIME, PERIOD and DELAY are milliseconds, "2s" is seconds, "A~B" is drawn at random
// between A and B.
//
// Timing: the player sends the elements of one step (all elements due at the same moment)
// in one long-poll answer and the next step only once the console has fetched the one
// before, so steps arrive in script order. Elements of one answer are applied in ascending
// code order by the console: give a message a later time than one it depends on.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kestrum::Sim {

// A parse error, with the script's line number (from 1).
class ScenarioError : public std::runtime_error {
public:
    ScenarioError(int line, const std::string& message)
        : std::runtime_error("scenario line " + std::to_string(line) + ": " + message),
          line_(line) {}
    int Line() const { return line_; }

private:
    int line_;
};

// A time in ms: `min`, or drawn between `min` and `max`.
struct ScenarioTime {
    int64_t min = 0;
    int64_t max = 0;
    bool operator==(const ScenarioTime&) const = default;
};

// One item of a step or of a child element, still unexpanded.
struct ScenarioItem {
    enum class Kind { Attribute, Def, Child };
    Kind kind = Kind::Attribute;
    std::string key;    // Attribute: the name ("text" for the text); Child: the tag
    std::string value;  // Attribute: the value template; Def: the name template ("op*", "~op*")
    std::vector<ScenarioItem> children;  // Child: its items
    bool operator==(const ScenarioItem&) const = default;
};

struct ScenarioStep {
    ScenarioTime delay;  // from the step before (the first: from the trigger)
    int code = 0;
    std::vector<ScenarioItem> items;
    std::string define;  // a def step: the name template of the def it makes (no code)
    bool operator==(const ScenarioStep&) const = default;
};

struct ScenarioRule {
    enum class Kind { At, Every, On };
    Kind kind = Kind::At;
    ScenarioTime at;       // At: when; Every: the first round (default: one period)
    bool hasFrom = false;  // Every: "from" given
    ScenarioTime period;   // Every
    int64_t times = -1;    // Every: rounds at most; -1 no limit
    int code = 0;          // On: the command code
    std::vector<std::pair<std::string, std::string>> conditions;  // On: "if" values
    std::vector<ScenarioStep> steps;
    int line = 0;
    bool operator==(const ScenarioRule&) const = default;
};

struct ScenarioFile {
    std::string path;
    std::string type;
    std::string body;
    bool operator==(const ScenarioFile&) const = default;
};

struct Scenario {
    // Defs in script order (a later def of a name replaces the earlier one in place).
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> defs;
    std::vector<ScenarioRule> rules;
    std::vector<ScenarioFile> files;

    const std::vector<std::pair<std::string, std::string>>* FindDef(std::string_view name) const;
};

// How a scenario is played.
struct ScenarioOptions {
    uint32_t seed = 1;       // the same seed draws the same times and alternatives
    double timeScale = 1.0;  // 10: ten times faster than the script's times
    std::string me;          // the console's operator ID; "" the default login reply's
};

// Reads a script; throws ScenarioError for a line it cannot read.
Scenario ParseScenario(std::string_view text);

// The scenario the server plays by default: about twenty operators in skill groups whose
// statuses change, chat counts, operator lines, visitors who arrive, browse, ask, chat with
// other operators and leave, a chat with the console's operator after a pick, a transfer to
// it, switches and the plug-in list.
const char* DefaultScenarioText();

}  // namespace Kestrum::Sim
