// Notices on the GUI thread: 1,000 mixed notices through the notice sender into the
// balloon windows while the unhandled window is visible, beside 1,000 bare additions to
// the unhandled list. The ratio of the two is what the notices cost on top of the list.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "config/AlertConfig.h"
#include "notices/Balloon_S.h"
#include "notices/NoticeDispatcher.h"
#include "platform/HeapPolicy.h"
#include "ui/main/balloon/QtBalloonWindows.h"

using namespace Kestrum::Velquin;

namespace {

constexpr int kNotices = 1000;

class SilentPlayer : public SoundPlayer {
public:
    void PlayResource(const std::string&) override {}
    void PlayFile(const std::string&) override {}
};

struct Notice {
    int event;
    std::string headline, detail, id;
};

// Chat requests, messages of 40 visitors and 8 operators, transfers, page visits,
// operators coming online and system notices, in a fixed mix.
std::vector<Notice> MixedNotices() {
    std::vector<Notice> out;
    for (int i = 0; i < kNotices; ++i) {
        const std::string v = "visitor" + std::to_string(i % 40);
        switch (i % 8) {
            case 0:
                out.push_back({7, "访客: " + v + " 请求对话。", "7", ""});
                break;
            case 1:
            case 2:
                out.push_back({11, "访客 " + v, "您好，请问在吗？", v});
                break;
            case 3:
                out.push_back(
                    {16, "客服 op" + std::to_string(i % 8), "会议", "op" + std::to_string(i % 8)});
                break;
            case 4:
                out.push_back({0, "客服 op1", "转接对话理由:忙", v});
                break;
            case 5:
                out.push_back({12, "访客 " + v + " 正在访问页面", "http://example.com/p", ""});
                break;
            case 6:
                out.push_back({15, "客服 op2上线了。", "", ""});
                break;
            default:
                out.push_back({14, "系统消息", "", ""});
                break;
        }
    }
    return out;
}

std::vector<Balloon::HistoryMsgItem> MixedItems(const std::vector<Notice>& notices) {
    std::vector<Balloon::HistoryMsgItem> out;
    for (const Notice& n : notices) {
        const uint8_t kind = n.event == 7 ? 1 : n.event == 11 ? 2 : n.event == 16 ? 3 : 0;
        out.push_back({kind, n.headline, n.headline, n.id, 0});
    }
    return out;
}

}  // namespace

class NoticeBench : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<AppConfig::AlertConfig> alert_;
    std::unique_ptr<QtBalloonWindows> windows_;
    std::unique_ptr<Balloon::Balloon_S> balloon_;
    SilentPlayer player_;
    std::unique_ptr<NoticeDispatcher> dispatcher_;
    std::vector<Notice> notices_ = MixedNotices();
    std::vector<Balloon::HistoryMsgItem> items_ = MixedItems(notices_);

    void RunNotices() {
        for (const Notice& n : notices_)
            dispatcher_->NotifyEvent(n.event, n.headline, n.detail, n.id);
        // One event-loop turn: the visible unhandled window paints at most once.
        QCoreApplication::processEvents();
    }
    void RunBareAdds() {
        Balloon::HistoryMsgList list([](std::string_view) {});
        int32_t sum = 0;
        for (const auto& item : items_) sum += list.Add(item);
        QTest::qWait(0);
        if (sum < 0) qFatal("impossible");
    }

private slots:
    void initTestCase() {
        dir_ = std::make_unique<QTemporaryDir>();
        alert_ = std::make_unique<AppConfig::AlertConfig>(
            Kestrum::Platform::IniFile(dir_->filePath("Config.ini").toStdString()));
        windows_ = std::make_unique<QtBalloonWindows>();
        balloon_ = std::make_unique<Balloon::Balloon_S>(*windows_, [](std::string_view) {});
        dispatcher_ = std::make_unique<NoticeDispatcher>(*balloon_, player_, *alert_);
        dispatcher_->NotifyEvent(11, "访客 a", "m", "a");
        balloon_->ShowHistoryWnd();
        QVERIFY(windows_->History().isVisible());
    }

    void notices() {
        QBENCHMARK {
            RunNotices();
        }
        QVERIFY(windows_->History().isVisible());
    }

    void bareAdds() {
        QBENCHMARK {
            RunBareAdds();
        }
    }

    // Both in the same run, alternating, the median of each.
    void ratio() {
        std::vector<qint64> a, b;
        for (int round = 0; round < 15; ++round) {
            QElapsedTimer t;
            t.start();
            RunNotices();
            a.push_back(t.nsecsElapsed());
            t.restart();
            RunBareAdds();
            b.push_back(t.nsecsElapsed());
        }
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        const double notices = a[a.size() / 2] / 1e6, adds = b[b.size() / 2] / 1e6;
        qInfo("1000 notices: %.3f ms; 1000 bare adds: %.3f ms; ratio %.1f", notices, adds,
              notices / adds);
        const int paints = windows_->History().PaintCount();
        qInfo("unhandled window paints in the run: %d", paints);
    }

    void cleanupTestCase() {
        dispatcher_.reset();
        balloon_.reset();
        windows_.reset();
    }
};

int main(int argc, char** argv) {
    Kestrum::Platform::UseSteadyHeap();  // the heap as the console sets it at start
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    NoticeBench bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "bench_notices_qt.moc"
