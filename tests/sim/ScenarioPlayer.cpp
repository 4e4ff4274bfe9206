/*
 * Turns a parsed scenario into timed message elements for a simulated chat server. OnRequest
 * starts the clock on the first 303 poll, turns each timed rule into a Firing, and fires matching
 * "on" rules at once. A playing thread in Run fires due Firings in (due, seq) order, and Fire
 * expands their steps into Pending batches. SendDueStep hands a batch to the server only once its
 * queue is empty. mutex_ guards all shared state, and LockAsGuest lets request and test threads in
 * between two firings.
 */
#include "sim/ScenarioPlayer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <utility>

#include "sim/SimChatServer.h"
#include "util/TextEscape.h"

namespace Kestrum::Sim {
namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Monotonic milliseconds, used only to measure elapsed scenario time, so wall-clock jumps cannot
// move the script.
int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Wall-clock milliseconds, used for the tm attribute and the $now variable that the console sees.
int64_t WallMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Escapes for an attribute value or element text; characters XML cannot hold are dropped.
std::string XmlText(const std::string& s) {
    std::string kept;
    kept.reserve(s.size());
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r')
            kept.push_back(c);
    return Kestrum::Velquin::XmlAttrEscape(kept);
}

// Returns the value of one hex digit of either case, or -1 so that callers can reject a malformed
// escape.
int FromHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes form encoding: '+' becomes a space and %XX becomes one byte; a '%' without two hex
// digits stays literal. For example "a+b%2Cc" becomes "a b,c".
std::string FormDecode(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && FromHex(s[i + 1]) >= 0 && FromHex(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(FromHex(s[i + 1]) * 16 + FromHex(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i] == '+' ? ' ' : s[i]);
        }
    }
    return out;
}

// Adds the pairs of a query or form text; a key already present keeps its first value.
void AddFormValues(std::string_view text, std::map<std::string, std::string>& vars) {
    // Splits on '&' and then on the first '='. A pair without '=' gets an empty value, and an
    // empty key is skipped. For example "x=1&x=2&y" gives x=1 and y="".
    size_t pos = 0;
    while (pos < text.size()) {
        size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos) amp = text.size();
        std::string_view pair = text.substr(pos, amp - pos);
        const size_t eq = pair.find('=');
        std::string key = FormDecode(pair.substr(0, eq));
        if (!key.empty())
            vars.emplace(std::move(key),
                         eq == std::string_view::npos ? "" : FormDecode(pair.substr(eq + 1)));
        pos = amp + 1;
    }
}

// {a|b|c} → one alternative; "${" starts a variable, not a choice.
std::string ExpandChoices(const std::string& t, std::mt19937& random) {
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
        // A '{' right after '$' belongs to ${name}. It is left for ExpandVars, because choices are
        // expanded first.
        if (t[i] == '{' && (i == 0 || t[i - 1] != '$')) {
            const size_t end = t.find('}', i);
            // The first '}' ends the group, so braces do not nest. A group without a '|', such as
            // "{x}", is copied literally.
            if (end != std::string::npos) {
                const std::string body = t.substr(i + 1, end - i - 1);
                if (body.find('|') != std::string::npos) {
                    std::vector<std::string> options;
                    size_t b = 0;
                    for (;;) {
                        const size_t bar = body.find('|', b);
                        // Empty alternatives are kept: "{a|}" yields "a" or "", each with equal
                        // chance.
                        options.push_back(body.substr(b, bar - b));
                        if (bar == std::string::npos) break;
                        b = bar + 1;
                    }
                    std::uniform_int_distribution<size_t> pick(0, options.size() - 1);
                    out += options[pick(random)];
                    i = end;
                    continue;
                }
            }
        }
        out.push_back(t[i]);
    }
    return out;
}

bool NameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// $name and ${name}; values are not read again.
std::string ExpandVars(const std::string& t, const std::map<std::string, std::string>& vars) {
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
        // A '$' that ends the text is copied as is.
        if (t[i] != '$' || i + 1 >= t.size()) {
            out.push_back(t[i]);
            continue;
        }
        std::string name;
        if (t[i + 1] == '{') {
            const size_t end = t.find('}', i + 2);
            // An unclosed "${" is kept literally: only the '$' is pushed here, and the loop then
            // copies the '{' and the rest.
            if (end == std::string::npos) {
                out.push_back(t[i]);
                continue;
            }
            name = t.substr(i + 2, end - i - 2);
            i = end;
        } else if (NameChar(t[i + 1])) {
            size_t end = i + 1;
            while (end < t.size() && NameChar(t[end])) ++end;
            name = t.substr(i + 1, end - i - 1);
            // Stops before the first non-name character, so "$me!" with me=42 gives "42!".
            i = end - 1;
        } else {
            out.push_back(t[i]);
            continue;
        }
        // An unknown variable expands to nothing. The value is appended without being scanned
        // again, so a value containing '$' or '{a|b}' stays literal.
        if (auto it = vars.find(name); it != vars.end()) out += it->second;
    }
    return out;
}

// Choices come before variables, so alternatives written in the script are drawn, but alternatives
// inside variable values are not.
std::string Expand(const std::string& t, const std::map<std::string, std::string>& vars,
                   std::mt19937& random) {
    return ExpandVars(ExpandChoices(t, random), vars);
}

// Overwrites an existing key in place, so the attribute keeps its first position while the last
// value wins. A new key is appended.
void SetAttribute(Attributes& attrs, const std::string& key, std::string value) {
    for (auto& [k, v] : attrs)
        if (k == key) {
            v = std::move(value);
            return;
        }
    attrs.emplace_back(key, std::move(value));
}

using DefList = std::vector<const std::pair<std::string, Attributes>*>;

// The defs an @ item names, and the keys it takes from them (empty: all).
struct Resolved {
    // Pointers into scenario.defs; they are used within one expansion, before any def step can
    // change that vector.
    DefList defs;
    // Keys listed in "(...)", in order and without empty entries.
    std::vector<std::string> only;
    bool filtered = false;  // "(...)" given: only the keys of `only` are merged
    bool all = false;       // "prefix*": one element per def
};

// "name", "prefix*" (all, in script order) or "~prefix*" (one, drawn), optionally followed
// by "(key,key)": only those attributes are merged (all still become variables).
Resolved ResolveDefs(const Scenario& scenario, std::string name, std::mt19937& random) {
    Resolved resolved;
    // The key filter counts only when the name ends in ')'. For example "user*(name,age)" gives
    // only = {name, age}, and the name becomes "user*".
    if (const size_t open = name.find('('); open != std::string::npos && name.back() == ')') {
        const std::string keys = name.substr(open + 1, name.size() - open - 2);
        resolved.filtered = true;
        for (size_t b = 0;;) {
            const size_t comma = keys.find(',', b);
            if (std::string key = keys.substr(b, comma - b); !key.empty())
                resolved.only.push_back(std::move(key));
            if (comma == std::string::npos) break;
            b = comma + 1;
        }
        name.resize(open);
    }
    const bool glob = !name.empty() && name.back() == '*';
    // A plain name collects every def with exactly that name; all stays false, so such an item
    // never multiplies elements.
    if (!glob) {
        for (const auto& def : scenario.defs)
            if (def.first == name) resolved.defs.push_back(&def);
        return resolved;
    }
    const bool one = name[0] == '~';
    // Strips the leading '~' and the trailing '*': "~bot*" gives prefix "bot", and "*" gives an
    // empty prefix that matches every def.
    const std::string prefix = name.substr(one ? 1 : 0, name.size() - (one ? 2 : 1));
    for (const auto& def : scenario.defs)
        if (def.first.compare(0, prefix.size(), prefix) == 0) resolved.defs.push_back(&def);
    // "~prefix*" keeps one def, drawn uniformly; if nothing matches, the list stays empty and the
    // item adds nothing.
    if (one && !resolved.defs.empty()) {
        std::uniform_int_distribution<size_t> pick(0, resolved.defs.size() - 1);
        resolved.defs = {resolved.defs[pick(random)]};
    }
    resolved.all = !one;
    return resolved;
}

// The attributes, text and children of one element, the defs of `chosen` merged where the
// items name them.
struct Built {
    Attributes attrs;
    std::string text;
    std::string children;
    // Set whenever a "text" key is merged, even with an empty value.
    bool hasText = false;
};

std::string ChildXml(const Scenario& scenario, const ScenarioItem& child,
                     std::map<std::string, std::string> vars, std::mt19937& random);

// Walks the items in script order, so a variable set by a def is visible to the items after it.
Built BuildItems(const Scenario& scenario, const std::vector<ScenarioItem>& items,
                 const std::vector<Resolved>& resolved, std::map<std::string, std::string>& vars,
                 std::mt19937& random) {
    Built built;
    for (size_t i = 0; i < items.size(); ++i) {
        const ScenarioItem& item = items[i];
        switch (item.kind) {
            case ScenarioItem::Kind::Def:
                for (const auto* def : resolved[i].defs)
                    for (const auto& [key, value] : def->second) {
                        // Each value is expanded against vars that already hold the def's earlier
                        // keys: def a=1 b=$a gives b="1".
                        std::string v = Expand(value, vars, random);
                        // Stored before the filter, so filtered-out keys still become variables.
                        vars[key] = v;
                        const auto& only = resolved[i].only;
                        if (resolved[i].filtered &&
                            std::find(only.begin(), only.end(), key) == only.end())
                            continue;
                        if (key == "text") {
                            built.text = std::move(v);
                            built.hasText = true;
                        } else {
                            SetAttribute(built.attrs, key, std::move(v));
                        }
                    }
                break;
            case ScenarioItem::Kind::Attribute: {
                std::string v = Expand(item.value, vars, random);
                if (item.key == "text") {
                    built.text = std::move(v);
                    built.hasText = true;
                } else if (item.key != "tp" && item.key != "tm") {  // the player sets them
                    SetAttribute(built.attrs, item.key, std::move(v));
                }
                break;
            }
            case ScenarioItem::Kind::Child:
                // The child gets a copy of vars, so defs merged inside a child do not leak to its
                // parent or to its siblings.
                built.children += ChildXml(scenario, item, vars, random);
                break;
        }
    }
    return built;
}

// Appends the escaped attributes, then either "/>" or the text, the children and the closing tag.
// An empty text with no children gives a self-closing element.
std::string Close(const std::string& tag, const Built& built) {
    std::string xml;
    for (const auto& [k, v] : built.attrs) xml += " " + k + "=\"" + XmlText(v) + "\"";
    if (built.text.empty() && built.children.empty()) return xml + "/>";
    return xml + ">" + XmlText(built.text) + built.children + "</" + tag + ">";
}

std::string ChildXml(const Scenario& scenario, const ScenarioItem& child,
                     std::map<std::string, std::string> vars, std::mt19937& random) {
    // Resolves the child's own @ items, with their names expanded in the current variables, before
    // building it.
    std::vector<Resolved> resolved(child.children.size());
    for (size_t i = 0; i < child.children.size(); ++i)
        if (child.children[i].kind == ScenarioItem::Kind::Def)
            resolved[i] =
                ResolveDefs(scenario, Expand(child.children[i].value, vars, random), random);
    const Built built = BuildItems(scenario, child.children, resolved, vars, random);
    return "<" + child.key + Close(child.key, built);
}

}  // namespace

std::vector<ScenarioPlayer::Element> ScenarioPlayer::ExpandStep(
    const Scenario& scenario, const ScenarioStep& step,
    const std::map<std::string, std::string>& vars, std::mt19937& random) {
    // The defs first, in item order, so that the draws come in script order.
    std::vector<Resolved> resolved(step.items.size());
    // Index of the first "prefix*" item; only that item multiplies elements, and later "all" items
    // merge every def they matched into each element.
    int multiple = -1;
    for (size_t i = 0; i < step.items.size(); ++i) {
        if (step.items[i].kind != ScenarioItem::Kind::Def) continue;
        resolved[i] = ResolveDefs(scenario, Expand(step.items[i].value, vars, random), random);
        if (resolved[i].all && multiple < 0) multiple = static_cast<int>(i);
    }
    // One element per def the multiplying item matched. For example "@user*" matching user1 and
    // user2 gives two elements, and zero matches give none.
    const size_t count = multiple < 0 ? 1 : resolved[multiple].defs.size();
    std::vector<Element> elements;
    for (size_t k = 0; k < count; ++k) {
        // Each element sees just its own def from the multiplying item and a fresh copy of vars.
        // Its other items are expanded again, so their alternatives are drawn separately.
        std::vector<Resolved> chosen = resolved;
        if (multiple >= 0) chosen[multiple].defs = {resolved[multiple].defs[k]};
        std::map<std::string, std::string> elementVars = vars;
        const Built built = BuildItems(scenario, step.items, chosen, elementVars, random);
        elements.push_back({step.code, Close("m", built)});
    }
    return elements;
}

ScenarioPlayer::ScenarioPlayer(SimChatServer& server, Scenario scenario, ScenarioOptions options)
    : server_(server),
      scenario_(std::move(scenario)),
      options_(std::move(options)),
      timedRandom_(options_.seed),
      reactionRandom_(options_.seed ^ 0x5bd1e995u) {
    // $me comes from the options, or else from the server's default login reply.
    me_ = options_.me.empty() ? server_.DefaultLoginReply().oid : options_.me;
}

ScenarioPlayer::~ScenarioPlayer() {
    // Stop is idempotent, so an earlier explicit Stop makes this do nothing.
    Stop();
}

void ScenarioPlayer::Start() {
    // Files are served before the running check, so even a second Start registers them again.
    for (const ScenarioFile& file : scenario_.files)
        server_.ServeFile(file.path, file.type, file.body);
    {
        std::lock_guard lock(mutex_);
        // Once stopping_ is set, the player cannot start again.
        if (running_ || stopping_) return;
        running_ = true;
    }
    server_.SetRequestObserver([this](const RecordedRequest& r) { OnRequest(r); });
    // A console that polls already starts the clock now.
    if (server_.CountCmd(303) > 0) {
        RecordedRequest poll;
        poll.query = "cmd=303";
        OnRequest(poll);
    }
    // The thread starts last, after the observer is registered and the clock may already be
    // running.
    thread_ = std::thread([this] { Run(); });
}

void ScenarioPlayer::Stop() {
    {
        auto lock = LockAsGuest();
        // Clearing running_ first makes a second Stop return here.
        if (!running_) return;
        running_ = false;
    }
    // Waits for a request being watched; after this the server calls nothing here.
    server_.SetRequestObserver(nullptr);
    {
        auto lock = LockAsGuest();
        // Set only after the observer is gone, so no OnRequest runs after it. The notify then
        // wakes Run and any WaitForSent.
        stopping_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

std::unique_lock<std::mutex> ScenarioPlayer::LockAsGuest() const {
    // The count rises before blocking on the mutex, so Run can see that a guest is waiting and
    // yield to it.
    ++guestsWaiting_;
    std::unique_lock lock(mutex_);
    --guestsWaiting_;
    return lock;
}

std::vector<std::string> ScenarioPlayer::Sent() const {
    auto lock = LockAsGuest();
    return sent_;
}

size_t ScenarioPlayer::SentCount() const {
    auto lock = LockAsGuest();
    return sent_.size();
}

// Returns false if fewer than count elements were sent within timeoutMs. SendDueStep notifies cv_
// after each batch.
bool ScenarioPlayer::WaitForSent(size_t count, int timeoutMs) const {
    auto lock = LockAsGuest();
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                        [&] { return sent_.size() >= count; });
}

bool ScenarioPlayer::Started() const {
    auto lock = LockAsGuest();
    return started_;
}

void ScenarioPlayer::OnRequest(const RecordedRequest& request) {
    // Parsed before the lock, since it reads only the request.
    const int cmd = request.Cmd();
    auto lock = LockAsGuest();
    // Ignores requests that arrive between Stop's two locked sections.
    if (stopping_) return;
    // The console quit (302), or a console logs in afresh (301 that is no relogin, "onir=1",
    // of a running console; the one before may have ended without a quit): what was still
    // to come, and messages queued for the console before, are dropped, and the next poll
    // gets the script from its start (a fresh console knows nothing of this run).
    const bool freshLogin = cmd == 301 && request.Param("onir") != "1";
    // A relogin ("onir=1") or a 301 before the first poll keeps the run. A 302 resets even an
    // unstarted run, which also drops its pending reactions.
    if (cmd == 302 || (freshLogin && started_)) {
        if (started_) server_.DropQueuedMessages();
        started_ = false;
        firings_.clear();
        pending_.clear();
    }
    if (cmd == 303 && !started_) {
        started_ = true;
        startSteadyMs_ = SteadyMs();
        for (size_t i = 0; i < scenario_.rules.size(); ++i) {
            const ScenarioRule& rule = scenario_.rules[i];
            if (rule.kind == ScenarioRule::Kind::At) {
                // An "at" rule fires once, in round 1, at a time drawn from its range.
                AddFiring({Draw(rule.at, timedRandom_), 0, i, 1, false, {}});
            } else if (rule.kind == ScenarioRule::Kind::Every && rule.times != 0) {
                // The first round of an "every" rule is due at its "from" time, or else one drawn
                // period after the start.
                const int64_t first =
                    rule.hasFrom ? Draw(rule.at, timedRandom_) : Draw(rule.period, timedRandom_);
                AddFiring({first, 0, i, 1, false, {}});
            }
        }
        cv_.notify_all();
    }
    bool values = false;
    std::map<std::string, std::string> vars;
    // Reactions fire even before the first poll. The clock then reads 0, so only their steps due
    // at 0 can be sent before the poll.
    for (size_t i = 0; i < scenario_.rules.size(); ++i) {
        const ScenarioRule& rule = scenario_.rules[i];
        if (rule.kind != ScenarioRule::Kind::On || rule.code != cmd) continue;
        if (!values) {
            // The query is added first, so on a duplicate key the query's value beats the body's.
            AddFormValues(request.query, vars);
            AddFormValues(request.body, vars);
            values = true;
        }
        bool match = true;
        for (const auto& [key, value] : rule.conditions) {
            auto it = vars.find(key);
            // Every condition must match exactly; a key that is missing fails the rule.
            match = match && it != vars.end() && it->second == value;
        }
        if (!match) continue;
        const int64_t now = ScenarioNowLocked();
        // Reactions skip firings_ and run at once with their own generator and the request's
        // variables, in round 0.
        Fire({now, 0, i, 0, true, vars}, now);
    }
    cv_.notify_all();
}

int64_t ScenarioPlayer::ScenarioNowLocked() const {
    // Before the first poll, the scenario clock reads 0.
    if (!started_) return 0;
    // Script time runs timeScale times as fast as real time: with timeScale 2, 500 real ms read as
    // 1000.
    return static_cast<int64_t>(static_cast<double>(SteadyMs() - startSteadyMs_) *
                                options_.timeScale);
}

int64_t ScenarioPlayer::Draw(const ScenarioTime& time, std::mt19937& random) {
    // A fixed time, or a range with no width, returns min without drawing, which leaves the
    // generator untouched.
    if (time.max <= time.min) return time.min;
    std::uniform_int_distribution<int64_t> between(time.min, time.max);
    return between(random);
}

void ScenarioPlayer::AddFiring(Firing firing) {
    // The sequence number breaks ties among equal due times, so rounds due at once fire in the
    // order they were scheduled.
    firing.seq = ++seq_;
    firings_.push_back(std::move(firing));
}

void ScenarioPlayer::Fire(const Firing& firing, int64_t now) {
    const ScenarioRule& rule = scenario_.rules[firing.rule];
    // Reactions draw from their own generator, so the timed rules draw the same values whatever
    // requests arrive.
    std::mt19937& random = firing.reaction ? reactionRandom_ : timedRandom_;
    std::map<std::string, std::string> vars = firing.vars;
    vars["me"] = me_;
    // Timed rules count rounds from 1; reactions use 0.
    vars["i"] = std::to_string(firing.round);
    const int64_t wall = WallMs();
    int64_t due = firing.due;
    for (const ScenarioStep& step : rule.steps) {
        // Delays add up along the steps, so each step is due relative to the one before it.
        due += Draw(step.delay, random);
        // Converts script time back to real time: due 1500, now 1000 and timeScale 2 give
        // wall+250.
        vars["now"] = std::to_string(
            wall + static_cast<int64_t>(static_cast<double>(due - now) / options_.timeScale));
        // A def step stores its expanded items under its expanded name, replacing any def of that
        // name. Steps expanded later, in any rule, see the new value.
        if (!step.define.empty()) {
            Attributes attrs;
            for (const ScenarioItem& item : step.items)
                SetAttribute(attrs, item.key, Expand(item.value, vars, random));
            const std::string name = Expand(step.define, vars, random);
            auto it = std::find_if(scenario_.defs.begin(), scenario_.defs.end(),
                                   [&](const auto& def) { return def.first == name; });
            if (it != scenario_.defs.end())
                it->second = std::move(attrs);
            else
                scenario_.defs.emplace_back(name, std::move(attrs));
            continue;
        }
        // Expanded now, with the current variables and draws, even though the elements are sent
        // later.
        pending_.push_back({due, ++seq_, ExpandStep(scenario_, step, vars, random)});
    }
    // Repeats while round < times (a negative times never stops), so times 3 gives rounds 1, 2 and
    // 3. The next round is counted from this round's due time, not from now.
    if (rule.kind == ScenarioRule::Kind::Every && (rule.times < 0 || firing.round < rule.times))
        AddFiring(
            {firing.due + Draw(rule.period, random), 0, firing.rule, firing.round + 1, false, {}});
}

void ScenarioPlayer::SendDueStep(int64_t now) {
    if (pending_.empty()) return;
    auto first = std::min_element(pending_.begin(), pending_.end(), [](auto& a, auto& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    // Waits while even the earliest step is not yet due.
    if (first->due > now) return;
    // The step before has not been fetched yet.
    if (server_.QueuedMessageCount() != 0) return;
    // Every pending batch with the same due time goes out together, in seq order, as one step.
    const int64_t due = first->due;
    std::vector<Pending> step;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->due == due) {
            step.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(step.begin(), step.end(), [](auto& a, auto& b) { return a.seq < b.seq; });
    std::vector<std::string> xml;
    for (const Pending& p : step)
        for (const Element& e : p.elements) {
            // Keeps tm strictly rising: two elements in the same wall millisecond 5000 after
            // lastTm_ 4990 get 5000 and 5001.
            lastTm_ = std::max(lastTm_ + 1, WallMs());
            xml.push_back("<m tp=\"" + std::to_string(e.code) + "\" tm=\"" +
                          std::to_string(lastTm_) + "\"" + e.rest);
        }
    // A step whose batches expanded to no elements is dropped without sending.
    if (xml.empty()) return;
    sent_.insert(sent_.end(), xml.begin(), xml.end());
    server_.QueueMessages(std::move(xml));
    cv_.notify_all();
}

void ScenarioPlayer::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Wakes every 5 ms, or sooner on a notify such as a new firing or stopping_.
        cv_.wait_for(lock, std::chrono::milliseconds(5));
        if (stopping_) break;
        // Timed rounds in the order they are due (the draws so come in a fixed order). A
        // console that fell behind finds many of them due at once: a request waiting for
        // the lock goes in between two of them, never after all of them, and may change
        // the run (a quit or a fresh login ends it).
        for (;;) {
            // The timed wait releases mutex_, so a waiting guest takes it between two firings.
            while (guestsWaiting_ > 0 && !stopping_)
                cv_.wait_for(lock, std::chrono::milliseconds(1));
            const int64_t now = ScenarioNowLocked();
            auto next = std::min_element(firings_.begin(), firings_.end(), [](auto& a, auto& b) {
                return a.due != b.due ? a.due < b.due : a.seq < b.seq;
            });
            // Stops at the first firing not yet due; a run reset by a quit leaves firings_ empty.
            if (stopping_ || next == firings_.end() || next->due > now || !started_) break;
            Firing firing = std::move(*next);
            firings_.erase(next);
            Fire(firing, now);
        }
        // At most one step is sent per pass, and only when the server's queue is empty.
        SendDueStep(ScenarioNowLocked());
    }
}

// --- the server's side ---

bool SimChatServer::PlayScenario(std::string_view text, ScenarioOptions options,
                                 std::string* error) {
    Scenario scenario;
    try {
        scenario = ParseScenario(text);
    } catch (const ScenarioError& e) {
        if (error) *error = e.what();
        return false;
    }
    // The old run stops only after the new script parsed, so a bad script leaves the current one
    // playing.
    StopScenario();
    scenario_ = std::make_unique<ScenarioPlayer>(*this, std::move(scenario), std::move(options));
    scenario_->Start();
    return true;
}

void SimChatServer::StopScenario() {
    // Stops before destroying, so the thread is joined and the observer is cleared while the
    // player still exists.
    if (scenario_) scenario_->Stop();
    scenario_.reset();
}

}  // namespace Kestrum::Sim
