// The chat display's page, timed on the wall clock until the page has what it was given
// (the web helper's work included, which bench_chat_pane does not see):
// - one visitor line appended to a 5,000-line chat against the same on a 50-line chat
//   (goal: ratio <= 2), and the same append on a bare web page with the same markup;
// - 30 chats of 1,000 lines shown in turn in the chat pane: the private dirty memory the
//   console and its web helper processes add together (goal: <= 60 MB); then 300 switches
//   among them: what the switches leave behind (goal: nothing that stays);
// - the fence's decision over a page of 500 pictures from outside the servers' folders
//   against 1,000 delivered picture addresses and against 10 (goal: ratio <= 2, each
//   picture looked up in one step whatever the number delivered).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchChats.h"
#include "BenchRatio.h"
#include "BenchQtEnvironment.h"
#include "session/BusinessAgent.h"
#include "session/VisitorChatRenderer.h"
#include "ui/chat/ChatWorkspace.h"
#include "ui/frame/ControlRegistry.h"
#include "ui/NullWindowServices.h"
#include "ui/widgets/ChatView.h"

using namespace Kestrum::Velquin;

namespace {

using Bench::ChatOf;
using Bench::kVisitorLine;

bool Pump(const std::function<bool()>& done, int limitMs = 30000) {
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void Settle(int ms) {
    Pump([] { return false; }, ms);
}

// Waits until every script sent to `page` before has run (scripts run in order), with
// the page laid out.
void WaitForPage(QWebEnginePage* page) {
    bool done = false;
    page->runJavaScript("document.body.scrollHeight", QWebEngineScript::ApplicationWorld,
                        [&done](const QVariant&) { done = true; });
    Pump([&] { return done; });
}

// A page that takes appended lines: the chat display, or a bare web view with the same
// page for comparison.
class AppendTarget {
public:
    virtual ~AppendTarget() = default;
    virtual void Append(const std::string& html) = 0;
    virtual QWebEnginePage* Page() = 0;
};

class ChatViewTarget : public AppendTarget {
public:
    ChatViewTarget(BusinessAgent& agent, Visitor* v) : visitor_(v) {
        view_.resize(600, 400);
        view_.show();
        bool loaded = false;
        QObject::connect(&view_, &ChatView::Rendered, [&loaded](bool) { loaded = true; });
        view_.SetBody(renderer_.Render(*v, agent.GetOwnOperator())->html);
        view_.RenderNow();
        Pump([&] { return loaded; });
        Settle(300);
        self_ = agent.GetOwnOperator();
    }
    // A new visitor line, as the chat pane shows it.
    void Append(const std::string&) override {
        visitor_->CurChat->AddPeerLine(0, ChattingActivity::kMessage,
                                       ChattingActivity::kFromVisitor, kVisitorLine);
        auto update = renderer_.Render(*visitor_, self_);
        if (update->full) std::abort();  // appends only
        view_.AppendBody(update->html);
    }
    QWebEnginePage* Page() override { return view_.WebView()->page(); }
    const QByteArray& PageBytes() const { return view_.PageBytes(); }

private:
    Visitor* visitor_;
    const Operator* self_ = nullptr;
    VisitorChatRenderer renderer_{ChatView::DecisionHref()};
    // The session's chat pictures, as the window hands them to its chat views.
    ChatPictureSources pictures_;
    ChatView view_{"VisitorsChatBox.html", &pictures_};
};

// A plain web view in a plain off-the-record profile showing the chat display's page with
// the lines given, added by script in the page's own world (setHtml takes no page above
// 2 MB once encoded, and shows an empty page instead: a 5,000-line chat is above). With
// `blocks` each addition is a block of its own; without, the lines are inline content of
// the body, one paragraph that the engine lays out again whole for every line added.
class BarePageTarget : public AppendTarget {
public:
    BarePageTarget(const QByteArray& page, bool blocks) : blocks_(blocks) {
        view_.setPage(new QWebEnginePage(&profile_, &view_));
        view_.resize(600, 400);
        view_.show();
        bool loaded = false;
        QObject::connect(view_.page(), &QWebEnginePage::loadFinished,
                         [&loaded](bool) { loaded = true; });
        const qsizetype bodyStart = page.indexOf('>', page.indexOf("<body")) + 1;
        const qsizetype bodyEnd = page.lastIndexOf("</body>");
        view_.setHtml(QString::fromUtf8(page.left(bodyStart) + page.mid(bodyEnd)),
                      QUrl("about:blank"));
        Pump([&] { return loaded; });
        Append(StripBlocks(page.mid(bodyStart, bodyEnd - bodyStart)).toStdString());
        WaitForPage(view_.page());
        Settle(300);
    }
    void Append(const std::string& html) override {
        const QString added = QString::fromStdString(blocks_ ? "<div>" + html + "</div>" : html);
        const QByteArray literal = QJsonDocument(QJsonArray{added}).toJson(QJsonDocument::Compact);
        view_.page()->runJavaScript("document.body.insertAdjacentHTML('beforeend', " +
                                        QString::fromUtf8(literal) +
                                        "[0]); window.scrollTo(0, document.body.scrollHeight);",
                                    QWebEngineScript::ApplicationWorld);
    }
    QWebEnginePage* Page() override { return view_.page(); }

private:
    // The lines of a display's body without the display's own blocks around them.
    static QByteArray StripBlocks(QByteArray body) {
        if (body.startsWith("<div>") && body.endsWith("</div>"))
            body = body.mid(5, body.size() - 11);
        return body;
    }

    bool blocks_;
    QWebEngineProfile profile_;
    QWebEngineView view_;
};

// Wall time of one append until the page has it, in ms.
double TimedAppend(AppendTarget& target, const std::string& line) {
    const auto t0 = std::chrono::steady_clock::now();
    target.Append(line);
    WaitForPage(target.Page());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Appends to `small` and `large` in turn; reports both medians and their ratio.
void CompareAppends(benchmark::State& state, AppendTarget& small, AppendTarget& large,
                    const std::string& line) {
    std::vector<double> smallMs, largeMs;
    bool smallFirst = true;
    for (auto _ : state) {
        if (smallFirst) {
            smallMs.push_back(TimedAppend(small, line));
            largeMs.push_back(TimedAppend(large, line));
        } else {
            largeMs.push_back(TimedAppend(large, line));
            smallMs.push_back(TimedAppend(small, line));
        }
        smallFirst = !smallFirst;
    }
    const double s = Median(smallMs), l = Median(largeMs);
    state.counters["small_ms"] = s;
    state.counters["large_ms"] = l;
    state.counters["x/small"] = l / s;
}

std::string VisitorLineHtml(BusinessAgent& agent) {
    Visitor* v = ChatOf(agent, "line", 1);
    return VisitorChatRenderer::Body(*v, agent.GetOwnOperator(), ChatView::DecisionHref());
}

void BM_ChatPageAppend_5000_vs_50(benchmark::State& state) {
    Bench::OffscreenEnvironment();
    auto agent = std::make_unique<BusinessAgent>();
    agent->GetOwnOperator()->OperatorID = "op1";
    agent->GetOwnOperator()->Name = "客服";
    ChatViewTarget small(*agent, ChatOf(*agent, "small", 50));
    ChatViewTarget large(*agent, ChatOf(*agent, "large", 5000));
    CompareAppends(state, small, large, {});
    state.counters["goal_ratio"] = 2;
}
BENCHMARK(BM_ChatPageAppend_5000_vs_50)->Iterations(60)->Unit(benchmark::kMillisecond);

// The same page without the chat display's set-up, its lines inline (0) or each addition a
// block (1): where the cost of a long chat lies.
void BM_BarePageAppend_5000_vs_50(benchmark::State& state) {
    const bool blocks = state.range(0) != 0;
    Bench::OffscreenEnvironment();
    auto agent = std::make_unique<BusinessAgent>();
    agent->GetOwnOperator()->OperatorID = "op1";
    agent->GetOwnOperator()->Name = "客服";
    QByteArray smallPage, largePage;
    {
        ChatViewTarget s(*agent, ChatOf(*agent, "s", 50));
        ChatViewTarget l(*agent, ChatOf(*agent, "l", 5000));
        smallPage = s.PageBytes();
        largePage = l.PageBytes();
    }
    BarePageTarget small(smallPage, blocks);
    BarePageTarget large(largePage, blocks);
    CompareAppends(state, small, large, VisitorLineHtml(*agent));
}
BENCHMARK(BM_BarePageAppend_5000_vs_50)
    ->ArgName("blocks")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

// The fence's decision for every picture of a page that lies outside the servers' folders:
// 500 pictures against 1,000 delivered addresses, the baseline against 10.
void BM_PictureFence_1000_vs_10_delivered(benchmark::State& state) {
    const QStringList servers = {"http://chat.example/chat"};
    const QString fileAddress = "http://chat.example/chat/upload/";
    auto delivered = [](int count) {
        PictureAddresses addresses;
        for (int i = 0; i < count; ++i)
            addresses.Add(QString("http://files.example/received/%1/a.png?sig=%1").arg(i));
        return addresses;
    };
    const PictureAddresses few = delivered(10);
    const PictureAddresses many = delivered(1000);
    QList<QUrl> page;
    for (int i = 0; i < 500; ++i)
        page.push_back(QUrl(QString("http://visitor.example/pictures/%1.png").arg(i)));
    auto decide = [&](const PictureAddresses& addresses) {
        int allowed = 0;
        for (const QUrl& picture : page)
            allowed += ChatPictureSources::IsServerPicture(picture, servers, fileAddress, addresses)
                           ? 1
                           : 0;
        benchmark::DoNotOptimize(allowed);
    };
    Kestrum::Bench::Ratio(state, [&] { decide(few); }, [&] { decide(many); });
}
BENCHMARK(BM_PictureFence_1000_vs_10_delivered)->Unit(benchmark::kMillisecond);

// Private dirty memory of this process and of every process it started (the web helpers),
// in MB, from /proc/<pid>/smaps_rollup.
double PrivateDirtyKb(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    double kb = 0;
    while (std::getline(in, line)) {
        if (line.rfind("Private_Dirty:", 0) == 0) kb += std::stod(line.substr(14));
    }
    return kb;
}

std::vector<int> Children(int pid) {
    std::vector<int> out;
    const QDir tasks(QString("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream in(QString("/proc/%1/task/%2/children").arg(pid).arg(task).toStdString());
        int child = 0;
        while (in >> child) out.push_back(child);
    }
    return out;
}

struct ProcessMemory {
    double consoleMb = 0;
    double helpersMb = 0;
    double Total() const { return consoleMb + helpersMb; }
};

ProcessMemory ReadProcessMemory() {
    ProcessMemory m;
    const int self = static_cast<int>(QCoreApplication::applicationPid());
    m.consoleMb = PrivateDirtyKb(self) / 1024;
    std::vector<int> pending = Children(self);
    while (!pending.empty()) {
        const int pid = pending.back();
        pending.pop_back();
        m.helpersMb += PrivateDirtyKb(pid) / 1024;
        for (int child : Children(pid)) pending.push_back(child);
    }
    return m;
}

void BM_ChatPaneMemory_30_chats_of_1000_lines(benchmark::State& state) {
    Bench::OffscreenEnvironment();
    for (auto _ : state) {
        Bench::ChatPaneRig rig;
        BusinessAgent* agent = rig.agent.get();
        ChatWorkspace& pane = rig.pane;
        // The engine starts with the pane's first page: a one-line chat, then settle.
        Visitor* first = ChatOf(*agent, "first", 1);
        agent->SetVisitorState(first, 2);
        pane.EnsureVisitorChatTab(*first);
        pane.ActivateVisitorChatTab(*first);
        Settle(3000);
        const ProcessMemory before = ReadProcessMemory();
        std::vector<Visitor*> chats;
        for (int i = 0; i < 30; ++i) {
            Visitor* v = ChatOf(*agent, "v" + std::to_string(i), 1000);
            agent->SetVisitorState(v, 2);
            pane.EnsureVisitorChatTab(*v);
            chats.push_back(v);
        }
        auto show = [&](Visitor* v) {
            pane.ActivateVisitorChatTab(*v);
            bool loaded = false;
            ChatView* display = pane.findChild<ChatView*>();
            auto c =
                QObject::connect(display, &ChatView::Rendered, [&loaded](bool) { loaded = true; });
            Pump([&] { return loaded; }, 5000);
            QObject::disconnect(c);
        };
        for (Visitor* v : chats) show(v);
        Settle(3000);
        const ProcessMemory opened = ReadProcessMemory();
        for (int i = 0; i < 300; ++i) show(chats[static_cast<size_t>(i * 7) % chats.size()]);
        Settle(3000);
        const ProcessMemory switched = ReadProcessMemory();
        state.counters["console_added_MB"] = opened.consoleMb - before.consoleMb;
        state.counters["helpers_added_MB"] = opened.helpersMb - before.helpersMb;
        state.counters["added_MB"] = opened.Total() - before.Total();
        state.counters["switches_added_MB"] = switched.Total() - opened.Total();
        state.counters["helpers_before_MB"] = before.helpersMb;
    }
    state.counters["goal_MB"] = 60;
}
BENCHMARK(BM_ChatPaneMemory_30_chats_of_1000_lines)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
