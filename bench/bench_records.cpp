// The record results against pugixml's bare parse of the same bytes, in the same run:
// a chat list of 500 entries and a chat record with a 1 MB transcript, each parsed and
// applied to a visitor (goal: at most 2 times the bare parse, counter "work/parse"); a
// subject tree of 2,000 subjects parsed, written and flattened into titles (at most 2
// times its bare parse); and 2,000 subjects ticked from a 50-line subject text, against
// building their paths alone (at most 1.5 times). Secondary goal: each under 5 ms
// ("work_us").
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "crm/GetChatDetailResult.h"
#include "crm/ListChatDescResult.h"
#include "crm/MemoryRecordSession.h"
#include "crm/RecordReply.h"
#include "crm/Subject.h"
#include "crm/SubjectCheckTree.h"
#include "crm/TCRMManager.h"
#include "platform/ProgramFolder.h"
#include "protocol/down/ServerXml.h"

namespace {

using namespace Kestrum::Velquin;

void RouteLogToNull() {
    static const bool done = [] {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "velquin-bench-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, so it needs the string's writable buffer;
        // if no folder can be made, the run aborts instead of logging into the real program
        // folder.
        if (!::mkdtemp(tmpl.data())) std::abort();
        // With log.log a symlink to /dev/null, everything written to the log in this folder is
        // thrown away, so file output does not count in the timed work.
        std::filesystem::create_symlink("/dev/null", tmpl + "/log.log");
        // The lambda behind the static runs once per process, so every benchmark shares one
        // temporary folder however often Ratio calls this.
        Kestrum::Platform::SetProgramFolder(tmpl + "/");
        return true;
    }();
    (void)done;
}

// Built once: 500 entries whose mids run from M2024100000 to M2024100499, with cid cycling through
// 40 values and ctm one minute apart. For example, i = 3 gives M2024100003, the visitor's current
// record in Fixture.
const std::string& ChatList() {
    static const std::string xml = [] {
        std::string x =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><content><msg tp='841' tm='1700000000000' "
            "vid='v1' act='1' rn='1200' pn='500' cpn='0'>";
        for (int i = 0; i < 500; ++i)
            x += "<c mid='M2024" + std::to_string(100000 + i) + "' cid='C" +
                 std::to_string(i % 40) + "' na='客户" + std::to_string(i) + "' ctm='" +
                 std::to_string(1700000000000 + i * 60000LL) + "' ip='202.96.134." +
                 std::to_string(i % 250) + "' cou='中国' pvc='广东' ct='深圳市'/>";
        return x + "</msg></content>";
    }();
    return xml;
}

const std::string& ChatRecord() {
    static const std::string xml = [] {
        std::string x =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><content><msg tp='840' tm='0' mid='M1' "
            "sbj='12#####售前/价格' cid='C1' em='' ip='1.2.3.4' ref='http://r' key='k' "
            "cdt='1700000000000' adt='1700000005000' edt='1700000600000' memo='' cou='中国' "
            "pvc='广东' ct='深圳市' flag='' gra='2'><chat>";
        // Lines are appended until the text reaches 1u << 20 = 1,048,576 bytes, so the last line
        // may push it just past 1 MB; the entities stay escaped in the bytes and are decoded by
        // the parse.
        for (int i = 0; x.size() < (1u << 20); ++i)
            x += "<l who='" + std::string(i % 2 ? "op1" : "visitor") + "' tm='" +
                 std::to_string(1700000000000 + i * 1000LL) +
                 "'>您好，请问这款产品还有货吗？想要 &amp; 尽快发货 &lt;谢谢&gt; " +
                 std::to_string(i) + "</l>";
        return x + "</chat></msg></content>";
    }();
    return xml;
}

// Ten top folders of ten subfolders, each holding 20 subjects, give 2,000 subjects. Their ids run
// in order, with id = d * 200 + s * 20 + k.
const std::string& SubjectTree() {
    static const std::string xml = [] {
        std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><content><msg tp='836' tm='0'>";
        int id = 0;
        for (int d = 0; d < 10; ++d) {
            x += "<dir na='类别" + std::to_string(d) + "'>";
            for (int s = 0; s < 10; ++s) {
                x += "<dir na='子类" + std::to_string(s) + "'>";
                for (int k = 0; k < 20; ++k, ++id)
                    x += "<subject id='" + std::to_string(id) + "' ft='' oid='1'>主题" +
                         std::to_string(id) + "</subject>";
                x += "</dir>";
            }
            x += "</dir>";
        }
        return x + "</msg></content>";
    }();
    return xml;
}

void BareParse(const std::string& bytes) {
    pugi::xml_document doc;
    // Uses the same parse options as ServerXml, so the baseline parses the bytes the way the work
    // side does and the ratio shows only the extra cost.
    auto result = doc.load_buffer(bytes.data(), bytes.size(), ServerXml::kParseOptions);
    benchmark::DoNotOptimize(result.status);
}

// The ratio of `work` to `baseline`, with the log sent nowhere.
void Ratio(benchmark::State& state, const std::function<void()>& baseline,
           const std::function<void()>& work) {
    RouteLogToNull();
    Kestrum::Bench::Ratio(state, baseline, work);
}

struct Fixture {
    // Registers the session with the manager before any Process call, with one visitor, v1, whose
    // current chat is entry 3 of ChatList.
    Fixture() {
        manager.SetSession(&session);
        RecordSessionView::VisitorInfo v;
        v.id = "v1";
        v.currentChatRecordId = "M2024100003";
        session.Add(v);
    }
    // Clears the manager's session pointer in the destructor body, which runs before the members
    // themselves are destroyed.
    ~Fixture() { manager.SetSession(nullptr); }
    MemoryRecordSession session;
    TCRMManager manager;
};

void BM_ChatListOverBareParse(benchmark::State& state) {
    Fixture f;
    const std::string& bytes = ChatList();
    Ratio(
        state, [&] { BareParse(bytes); },
        [&] {
            ListChatDescResult result;
            RestoreRecordReply(result, bytes);
            result.Process(f.manager);
            // Aborts unless v1 holds exactly 499 chats after the 500 entries are applied, so a
            // result that drops entries cannot pass as fast.
            if (f.session.Find("v1")->chats.size() != 499) std::abort();
        });
}
BENCHMARK(BM_ChatListOverBareParse);

void BM_ChatRecordOverBareParse(benchmark::State& state) {
    Fixture f;
    const std::string& bytes = ChatRecord();
    Ratio(
        state, [&] { BareParse(bytes); },
        [&] {
            GetChatDetailResult result;
            RestoreRecordReply(result, bytes);
            result.Process(f.manager);
            // 1u << 19 is half a MiB (524,288 bytes); the decoded transcript must come to at least
            // that much of the 1 MB input.
            if (result.Chat.Content.size() < (1u << 19)) std::abort();
        });
}
BENCHMARK(BM_ChatRecordOverBareParse);

void BM_SubjectTreeOverBareParse(benchmark::State& state) {
    Fixture f;
    const std::string& bytes = SubjectTree();
    Ratio(
        state, [&] { BareParse(bytes); },
        [&] {
            Subject subject;
            RestoreRecordReply(subject, bytes);
            subject.Process(f.manager);
            subject.FillTitleList(f.manager);
            // One title per subject is expected, 2,000 in all, which checks that FillTitleList saw
            // the whole tree.
            if (f.manager.SubjectTitles.size() != 2000) std::abort();
        });
}
BENCHMARK(BM_SubjectTreeOverBareParse);

// Ticking against building the 2,000 paths (folder names and title joined by "/").
void BM_TickOverBuildingPaths(benchmark::State& state) {
    Subject subject;
    subject.Restore(SubjectTree());
    SubjectCheckTree tree(subject);
    std::string text;
    for (int i = 0; i < 50; ++i) {
        // Every 40th id is picked. For example, i = 3 gives id 120, so d = 120 / 200 = 0 and s =
        // 120 / 20 % 10 = 6, and the line reads "120#####类别0/子类6/主题120".
        const int id = i * 40;
        // The separator goes only between entries, never before the first.
        if (i) text += SubjectCheckTree::kSeparator;
        text += std::to_string(id) + "#####类别" + std::to_string(id / 200) + "/子类" +
                std::to_string(id / 20 % 10) + "/主题" + std::to_string(id);
    }
    std::vector<std::string> paths;
    Ratio(
        state,
        [&] {
            // Cleared on every run so the vector holds exactly one pass's 2,000 paths for the
            // check after timing.
            paths.clear();
            // A std::function rather than a bare lambda, so walk can call itself. Each nested
            // folder adds its name and "/" to the prefix, but a root's own name is not added,
            // since walk starts at a root with "".
            std::function<void(const Subject::SubjectDirItem&, const std::string&)> walk =
                [&](const Subject::SubjectDirItem& dir, const std::string& prefix) {
                    for (const auto& item : dir.items) paths.push_back(prefix + item.title);
                    for (const auto& sub : dir.dirs) walk(sub, prefix + sub.name + "/");
                };
            for (const auto& root : subject.RootDirs) walk(root, "");
            benchmark::DoNotOptimize(paths.data());
        },
        [&] {
            tree.CheckedNodeByText(text);
            benchmark::DoNotOptimize(tree.Nodes().data());
        });
    // Checked once the timing is over: ticking must have marked some nodes, and the last baseline
    // pass must have built 2,000 paths.
    if (tree.GetCheckedNodePaths().empty() || paths.size() != 2000) std::abort();
}
BENCHMARK(BM_TickOverBuildingPaths);

}  // namespace
