// The chat pane, offscreen:
// - one visitor line appended to the display of a 5,000-line chat against the same on a
//   50-line chat (the transcript and the page grow by the new line only; goal: ratio <= 2);
// - a 2,000-character reply with 20 emoticons checked and made into both HTML forms
//   (goal: <= 2 ms);
// - the emoticon picker opened with 200 emoticons (goal: <= 50 ms);
// - 30 open chats of 1,000 lines each, every tab shown once: the private memory (USS) they
//   add to the process (goal: <= 40 MB);
// - the chat controls by visitor state, one call against copying its input (goal: ratio
//   <= 20), and applied to the pane's actions with 30 tabs open against one tab open (the
//   tabs do not enter the rule; goal: ratio <= 1.5).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BenchChats.h"
#include "BenchMemory.h"
#include "BenchQtEnvironment.h"
#include "BenchRatio.h"
#include "face/TRichFace.h"
#include "session/BusinessAgent.h"
#include "session/ChatControlStates.h"
#include "session/ReplyRules.h"
#include "session/VisitorChatRenderer.h"
#include "ui/chat/ChatWorkspace.h"
#include "ui/frame/ControlRegistry.h"
#include "ui/NullWindowServices.h"
#include "ui/widgets/ChatView.h"
#include "ui/widgets/FacePicker.h"

using namespace Kestrum::Velquin;

namespace {

using Bench::ChatOf;
using Bench::kVisitorLine;

void Pump(const std::function<bool()>& done, int limitMs = 20000) {
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// One display showing a chat: the renderer that feeds it and the loaded page.
struct Shown {
    Visitor* visitor;
    VisitorChatRenderer renderer{ChatView::DecisionHref()};
    std::unique_ptr<ChatView> view = std::make_unique<ChatView>("VisitorsChatBox.html");
    size_t base;

    Shown(BusinessAgent& agent, Visitor* v) : visitor(v), base(v->CurChat->Items.size()) {
        view->resize(600, 400);
        view->show();
        bool loaded = false;
        QObject::connect(view.get(), &ChatView::Rendered, [&loaded](bool) { loaded = true; });
        view->SetBody(renderer.Render(*v, agent.GetOwnOperator())->html);
        view->RenderNow();
        Pump([&] { return loaded; });
    }
    // A new visitor line, as the chat-changed handler shows it.
    void AppendLine(const Operator* self) {
        visitor->CurChat->AddPeerLine(0, ChattingActivity::kMessage, ChattingActivity::kFromVisitor,
                                      kVisitorLine);
        auto update = renderer.Render(*visitor, self);
        if (update->full) std::abort();  // the benchmark measures appends only
        view->AppendBody(update->html);
    }
    // Back to the chat's own lines (the renderer follows without touching the page).
    void Trim(const Operator* self) {
        auto& items = visitor->CurChat->Items;
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(base), items.end());
        ++visitor->CurChat->Revision;
        renderer.Render(*visitor, self);
    }
};

// First of the program, so no earlier benchmark's freed memory counts against it.
void BM_Memory_30_chats_of_1000_lines(benchmark::State& state) {
    Bench::OffscreenEnvironment();
    for (auto _ : state) {
        Bench::ChatPaneRig rig;
        BusinessAgent* agent = rig.agent.get();
        ChatWorkspace& pane = rig.pane;
        // The browser engine starts with the pane's display: let it settle first.
        Pump([] { return false; }, 1500);
        const Bench::Memory before = Bench::ReadMemory();
        for (int i = 0; i < 30; ++i) {
            Visitor* v = ChatOf(*agent, "v" + std::to_string(i), 1000);
            agent->SetVisitorState(v, 2);
            pane.EnsureVisitorChatTab(*v);
        }
        for (int i = 0; i < 30; ++i) {
            pane.ActivateVisitorChatTab(*agent->FindVisitor("v" + std::to_string(i)));
            QCoreApplication::processEvents();
        }
        Pump([] { return false; }, 1500);
        const Bench::Memory after = Bench::ReadMemory();
        state.counters["USS_added_MB"] = after.ussMb - before.ussMb;
        state.counters["tabs"] = pane.Tabs().Count();
    }
    state.counters["goal_MB"] = 40;
}
BENCHMARK(BM_Memory_30_chats_of_1000_lines)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AppendLine_5000_vs_50(benchmark::State& state) {
    Bench::OffscreenEnvironment();
    auto agent = std::make_unique<BusinessAgent>();
    agent->GetOwnOperator()->OperatorID = "op1";
    agent->GetOwnOperator()->Name = "客服";
    Shown small(*agent, ChatOf(*agent, "small", 50));
    Shown large(*agent, ChatOf(*agent, "large", 5000));
    const Operator* self = agent->GetOwnOperator();
    Kestrum::Bench::Ratio(
        state, [&] { small.AppendLine(self); }, [&] { large.AppendLine(self); },
        [&] {
            small.Trim(self);
            large.Trim(self);
            QCoreApplication::processEvents();
        });
    state.counters["goal_ratio"] = 2;
}
BENCHMARK(BM_AppendLine_5000_vs_50)->Iterations(200);

// The default set with `count` emoticons, their pictures in a folder of their own.
std::unique_ptr<TRichFace> FaceSet(int count) {
    const std::string folder = Bench::OffscreenEnvironment();
    std::filesystem::create_directories(folder + "face/tarvo");
    std::string xml = "<emotions>";
    QImage picture(24, 24, QImage::Format_ARGB32);
    for (int i = 0; i < count; ++i) {
        picture.fill(QColor::fromHsv(i * 7 % 360, 200, 230));
        const std::string name = "f" + std::to_string(i) + ".png";
        picture.save(QString::fromStdString(folder + "face/tarvo/" + name));
        xml += "<e name='" + std::to_string(i) + "' title='表情" + std::to_string(i) +
               "'><normal>" + name + "</normal></e>";
    }
    xml += "</emotions>";
    std::ofstream(folder + "face/emotion.xml") << xml;
    FaceLoadOptions options;
    options.programFolder = folder;
    options.pictureBase = "http://server.example/chatClient/emotion/images/";
    auto faces = std::make_unique<TRichFace>(options);
    faces->WaitLoaded();
    return faces;
}

void BM_SendReply_2000_chars_20_emoticons(benchmark::State& state) {
    static std::unique_ptr<TRichFace> faces = FaceSet(200);
    std::string text;
    for (int i = 0; i < 20; ++i) {
        // 95 characters of text (Chinese, ASCII and an address), then a code.
        text += "您好，关于您的订单 No.2026121300" + std::to_string(i % 10) +
                " 我们已经安排发货，详情请见 www.example.com/track 页面，谢谢您的耐心等待！"
                "如有其他问题请随时联系我们。祝您生活愉快，再见。/表情" +
                std::to_string(i * 9);
    }
    ServerSettings limits;
    limits.maxMsgLength = 4000;
    limits.sensitiveWordsOn = true;
    limits.sensitiveWords = "违禁#假货#刷单#投诉电话";
    limits.allowedUrls = "http://www.example.com,https://shop.example.cn";
    const FontAttributes font{"宋体", 10, 0x333333, true, false, false, false};
    for (auto _ : state) {
        const ReplyVerdict verdict = CheckReply(text, limits);
        PreparedReply reply = PrepareReply(text, font, faces.get());
        benchmark::DoNotOptimize(verdict);
        benchmark::DoNotOptimize(reply);
    }
    state.counters["chars"] = static_cast<double>(Utf16Length(text));
    state.counters["goal_ms"] = 2;
}
BENCHMARK(BM_SendReply_2000_chars_20_emoticons)->Unit(benchmark::kMicrosecond);

void BM_PickerOpens_200_emoticons(benchmark::State& state) {
    static std::unique_ptr<TRichFace> faces = FaceSet(200);
    auto face = faces->GetFaceList().GetFaceByPrplName("tarvo");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto* picker = new FacePicker(face);
        picker->PopUpAbove(QPoint(600, 600));
        QCoreApplication::processEvents();  // laid out and painted
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        state.counters["cells"] = picker->FaceCount();
        delete picker;
    }
    state.counters["goal_ms"] = 50;
}
BENCHMARK(BM_PickerOpens_200_emoticons)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_ChatControlStates_per_call(benchmark::State& state) {
    ChatControlInput in;
    in.state = 14;
    in.myId = "op1";
    in.myRole = 5;
    in.hasChat = true;
    in.chatOperatorId = "op2";
    in.marketingType = "回访";
    in.displayName = "访客";
    in.colleagueAvailable = true;
    ChatControlInput copy;
    size_t sink = 0;
    Kestrum::Bench::Ratio(
        state,
        [&] {
            copy = in;
            benchmark::DoNotOptimize(copy);
        },
        [&] {
            const ChatControlStates out = ComputeChatControlStates(in);
            sink += out.enabled.size();
            benchmark::DoNotOptimize(sink);
        });
    state.counters["goal_ratio"] = 20;
}
BENCHMARK(BM_ChatControlStates_per_call);

void BM_ApplyChatControls_30_tabs_vs_1(benchmark::State& state) {
    Bench::OffscreenEnvironment();
    auto agent = std::make_unique<BusinessAgent>();
    agent->GetOwnOperator()->OperatorID = "op1";
    agent->AddOperator(agent->GetOwnOperator()->shared_from_this());
    Test::NullWindowServices services;
    ControlRegistry oneControls, manyControls;
    ChatWorkspace one(*agent, services, oneControls, nullptr);
    ChatWorkspace many(*agent, services, manyControls, nullptr);
    for (int i = 0; i < 30; ++i) {
        Visitor* v = ChatOf(*agent, "t" + std::to_string(i), 2);
        agent->SetVisitorState(v, 2);
        many.EnsureVisitorChatTab(*v);
        if (i == 0) one.EnsureVisitorChatTab(*v);
    }
    Visitor* current = agent->FindVisitor("t0");
    agent->SetCurVisitor(current);
    int flips = 0;
    // Alternating states so every call changes the controls.
    auto flip = [&] { agent->SetVisitorState(current, (++flips % 2) ? 3 : 2); };
    Kestrum::Bench::Ratio(
        state,
        [&] {
            flip();
            one.OnCurVisitorStateChangedImpl();
        },
        [&] {
            flip();
            many.OnCurVisitorStateChangedImpl();
        });
    state.counters["goal_ratio"] = 1.5;
}
BENCHMARK(BM_ApplyChatControls_30_tabs_vs_1)->Iterations(200);

}  // namespace
