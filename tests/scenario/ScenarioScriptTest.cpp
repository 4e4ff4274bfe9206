// The scenario script: what a script reads as, the lines it refuses, and how a step expands
// into message elements.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sim/ScenarioPlayer.h"
#include "sim/ScenarioScript.h"

namespace Kestrum::Sim {

void PrintTo(const ScenarioItem& item, std::ostream* os) {
    *os << "{" << static_cast<int>(item.kind) << " " << item.key << "=" << item.value;
    for (const auto& child : item.children) PrintTo(child, os);
    *os << "}";
}

void PrintTo(const ScenarioRule& rule, std::ostream* os) {
    *os << "rule(kind " << static_cast<int>(rule.kind) << ", line " << rule.line << ", at "
        << rule.at.min << "~" << rule.at.max << ", period " << rule.period.min << "~"
        << rule.period.max << ", times " << rule.times << ", code " << rule.code << ", if";
    for (const auto& [k, v] : rule.conditions) *os << " " << k << "=" << v;
    for (const auto& step : rule.steps) {
        *os << "; +" << step.delay.min << "~" << step.delay.max << " send " << step.code;
        for (const auto& item : step.items) PrintTo(item, os);
    }
    *os << ")";
}

}  // namespace Kestrum::Sim

namespace {

using namespace Kestrum::Sim;
using Kind = ScenarioItem::Kind;

ScenarioItem Attr(std::string key, std::string value) {
    return {Kind::Attribute, std::move(key), std::move(value), {}};
}
ScenarioItem Def(std::string name) {
    return {Kind::Def, {}, std::move(name), {}};
}
ScenarioItem Child(std::string tag, std::vector<ScenarioItem> items) {
    return {Kind::Child, std::move(tag), {}, std::move(items)};
}

TEST(ScenarioScript, ReadsDefsFilesTimedStepsRoundsAndReactions) {
    const Scenario s = ParseScenario(R"(# a comment
def op2 oid=op2 ona="王 芳" skillID="1|2"
def op2 oid=op2 ona=Wang
serve /plugins/list.xml text/xml
<a>
  <b/>
</a>
end

at 1.5s send 804 @op2 sta=1
at 100~200 send 852 [s id=1 na="售前" [t x=1]] [s id=2]
every 2s from 500 times 3
  def w$i vna="访客$i"
  send 803 @w$i vid=w$i
  # a comment inside a block
  +1s~2s send 806 id=w$i ptp=0
end
on 304 if visitorID=v1 accept=1 +300 send 813 fid=$visitorID text="a \"quoted\" \\ line"
)");
    ASSERT_EQ(s.defs.size(), 1u) << "a later def replaces the earlier one";
    EXPECT_EQ(s.defs[0].second,
              (std::vector<std::pair<std::string, std::string>>{{"oid", "op2"}, {"ona", "Wang"}}));
    ASSERT_EQ(s.files.size(), 1u);
    EXPECT_EQ(s.files[0], (ScenarioFile{"/plugins/list.xml", "text/xml", "<a>\n  <b/>\n</a>"}));

    ASSERT_EQ(s.rules.size(), 4u);
    ScenarioRule at;
    at.kind = ScenarioRule::Kind::At;
    at.at = {1500, 1500};
    at.line = 10;
    at.steps = {{{0, 0}, 804, {Def("op2"), Attr("sta", "1")}}};
    EXPECT_EQ(s.rules[0], at);

    ScenarioRule children = at;
    children.at = {100, 200};
    children.line = 11;
    children.steps = {
        {{0, 0},
         852,
         {Child("s", {Attr("id", "1"), Attr("na", "售前"), Child("t", {Attr("x", "1")})}),
          Child("s", {Attr("id", "2")})}}};
    EXPECT_EQ(s.rules[1], children);

    ScenarioRule every;
    every.kind = ScenarioRule::Kind::Every;
    every.period = {2000, 2000};
    every.at = {500, 500};
    every.hasFrom = true;
    every.times = 3;
    every.line = 12;
    ScenarioStep define;
    define.define = "w$i";
    define.items = {Attr("vna", "访客$i")};
    every.steps = {define,
                   {{0, 0}, 803, {Def("w$i"), Attr("vid", "w$i")}},
                   {{1000, 2000}, 806, {Attr("id", "w$i"), Attr("ptp", "0")}}};
    EXPECT_EQ(s.rules[2], every);

    ScenarioRule on;
    on.kind = ScenarioRule::Kind::On;
    on.code = 304;
    on.conditions = {{"visitorID", "v1"}, {"accept", "1"}};
    on.line = 18;
    on.steps = {
        {{300, 300}, 813, {Attr("fid", "$visitorID"), Attr("text", "a \"quoted\" \\ line")}}};
    EXPECT_EQ(s.rules[3], on);
}

TEST(ScenarioScript, RefusesWhatItCannotReadNamingTheLine) {
    struct Case {
        const char* script;
        int line;
    };
    const Case cases[] = {
        {"at 0 send 801 vid=v1\nhello", 2},              // unknown line
        {"at send 801", 1},                              // no time
        {"at 0 801 vid=v1", 1},                          // no "send"
        {"at 0 send abc", 1},                            // no code
        {"at 0 send 801 vna=\"open", 1},                 // quote without its end
        {"at 0 send 852 [s id=1", 1},                    // '[' without ']'
        {"at 0 send 852 id=1]", 1},                      // ']' without '['
        {"at 0 send 852 [", 1},                          // '[' without a tag
        {"at 0 send 801 vid", 1},                        // neither key=value nor @def
        {"at 0 send 801 @", 1},                          // '@' without a name
        {"at 5~2 send 801", 1},                          // range ending before it starts
        {"at 1x send 801", 1},                           // not a time
        {"at 1.2.3s send 801", 1},                       // not a time either
        {"every 0 send 801", 1},                         // period 0
        {"on 304 if send 813", 1},                       // "if" without a value
        {"\n\non 308\n  send 802 vid=$visitorID\n", 3},  // block without "end"
        {"on 308\nend", 1},                              // block without a step
        {"on 308\n  +1s 802\nend", 2},                   // step without "send"
        {"def\n", 1},                                    // def without a name
        {"def v1 @v2", 1},                               // def with a non-attribute
        {"on 308 def", 1},                               // def step without a name
        {"on 308 def a=1", 1},                           // def step without a name either
        {"at 0 def a [b]", 1},                           // def step with a child
        {"serve plugins.xml text/xml\nend", 1},          // path without '/'
        {"serve /p.xml text/xml\n<a/>", 1},              // file without "end"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        try {
            ParseScenario(c.script);
            ADD_FAILURE() << "read without an error";
        } catch (const ScenarioError& e) {
            EXPECT_EQ(e.Line(), c.line) << e.what();
        }
    }
}

// The elements of the first step of a one-rule script.
std::vector<std::string> Expand(const std::string& script,
                                const std::map<std::string, std::string>& vars = {},
                                uint32_t seed = 1) {
    const Scenario s = ParseScenario(script);
    std::mt19937 random(seed);
    std::vector<std::string> out;
    for (const auto& e : ScenarioPlayer::ExpandStep(s, s.rules.back().steps.front(), vars, random))
        out.push_back(std::to_string(e.code) + e.rest);
    return out;
}

using Elements = std::vector<std::string>;

TEST(ScenarioScript, StepsExpandIntoEscapedElementsWithDefsVariablesAndChildren) {
    const std::string defs =
        "def op2 oid=op2 ona=\"王芳\" sta=1\n"
        "def op3 oid=op3 ona=\"李娜\" sta=2\n"
        "def v1 vid=v1 vna=\"<b>&\\\"\"\n";
    struct Case {
        std::string step;
        Elements expected;
    };
    const std::vector<Case> cases = {
        // values escaped; the text is the element's text; tp and tm are the player's
        {"at 0 send 813 fid=v1 tp=1 tm=2 text=\"<i>a & b</i>\"",
         {"813 fid=\"v1\">&lt;i&gt;a &amp; b&lt;/i&gt;</m>"}},
        // a def merged, a later attribute replaces its value in place
        {"at 0 send 804 @op2 sta=0 ph=1", {"804 oid=\"op2\" ona=\"王芳\" sta=\"0\" ph=\"1\"/>"}},
        // a def's name from a variable; its attributes become variables
        {"at 0 send 802 @$visitorID oid=$me x=${vna}!",
         {"802 vid=\"v1\" vna=\"&lt;b&gt;&amp;&quot;\" oid=\"op1\" x=\"&lt;b&gt;&amp;&quot;!\"/>"}},
        // one element per def of the prefix, in script order; only the named keys merged
        {"at 0 send 868 @op*(oid) sta=0",
         {"868 oid=\"op2\" sta=\"0\"/>", "868 oid=\"op3\" sta=\"0\"/>"}},
        // "()" merges nothing but binds the variables
        {"at 0 send 825 @op2() fid=$oid text=$ona", {"825 fid=\"op2\">王芳</m>"}},
        // an unknown def adds nothing, an unknown variable is empty, a lone '$' stays
        {"at 0 send 806 @nobody id=$nothing ptp=2$", {"806 id=\"\" ptp=\"2$\"/>"}},
        // no def of a prefix: no element
        {"at 0 send 868 @zz* sta=0", {}},
        // nested children, a def merged into a child
        {"at 0 send 852 [s @op2(oid) id=1 [t na=\"x<\"]] [s id=2]",
         {"852><s oid=\"op2\" id=\"1\"><t na=\"x&lt;\"/></s><s id=\"2\"/></m>"}},
        // control characters a request may carry are dropped, line breaks kept
        {"at 0 send 813 text=$msgContent", {"813>a\nb</m>"}},
        // "{x}" without alternatives and "${name}" are no choice
        {"at 0 send 813 fid={x} text=${visitorID}", {"813 fid=\"{x}\">v1</m>"}},
    };
    const std::map<std::string, std::string> vars = {
        {"me", "op1"}, {"visitorID", "v1"}, {"msgContent", std::string("a\x01\nb\x1f")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(Expand(defs + c.step, vars), c.expected);
    }
}

TEST(ScenarioScript, AlternativesAreDrawnFromTheSeed) {
    const std::string script =
        "def a x=1\ndef b x=2\ndef c x=3\n"
        "at 0 send 813 @~* y={p|q|r|s} text=\"{甲|乙|丙}{1|2}\"";
    std::set<std::string> seen;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const Elements first = Expand(script, {}, seed);
        EXPECT_EQ(Expand(script, {}, seed), first) << "the same seed draws the same";
        ASSERT_EQ(first.size(), 1u);
        seen.insert(first[0]);
    }
    // Every drawn element is one of the 3 × 4 × 3 × 2 combinations, and they vary.
    for (const std::string& e : seen) {
        SCOPED_TRACE(e);
        EXPECT_TRUE(e.rfind("813 x=\"", 0) == 0);
        EXPECT_NE(std::string("123").find(e[7]), std::string::npos);
        EXPECT_NE(std::string("pqrs").find(e[13]), std::string::npos);
    }
    EXPECT_GT(seen.size(), 10u);
}

TEST(ScenarioScript, TheBuiltInScenarioReads) {
    const Scenario s = ParseScenario(DefaultScenarioText());
    size_t operators = 0;
    for (const auto& [name, attrs] : s.defs) operators += name.rfind("op", 0) == 0;
    EXPECT_EQ(operators, 20u);
    ASSERT_EQ(s.files.size(), 1u);
    EXPECT_EQ(s.files[0].path, "/plugins/toolButtons.xml");
    std::set<int> reactions;
    for (const auto& rule : s.rules)
        if (rule.kind == ScenarioRule::Kind::On) reactions.insert(rule.code);
    EXPECT_EQ(reactions, (std::set<int>{304, 305, 308, 309, 312, 402, 3001, 3003, 3004}));
}

}  // namespace
