// Renders the visitor list with a few visitors to a picture when VELQUIN_GRAB_DIR is set
// (for looking at it by eye); otherwise it only checks that the panel paints.
#include <QDir>
#include <QPixmap>

#include "session/VisitorListFixture.h"
#include "ui/main/visitors/VisitorListPanel.h"

using namespace Kestrum::Velquin;

namespace {

class VisitorListLookTest : public Kestrum::Velquin::Test::VisitorListFixture {};

TEST_F(VisitorListLookTest, PaintsAFilledList) {
    // A second operator, so one visitor can be shown in a chat with someone other than me_.
    Operator* zhang = AddOperator("o2", "小张", 4);
    // A fixed clock makes each visitor's ten-minute stay the same on every run.
    clock_->now = 1700000000000;
    struct Row {
        const char* id;
        int state;
        const char* name;
        const char* engine;
    };
    // The names include markup and a direction-override character, to see how the panel renders
    // them; states 0 to 5 cover different rows.
    for (const Row& r : {Row{"V1001", 1, "张三", "baidu"}, Row{"V1002", 2, "李四", ""},
                         Row{"V1003", 0, "<img src=x onerror=alert(1)>", "google"},
                         Row{"V1004", 3, "\u202Eevil", ""}, Row{"V1005", 5, "王五", "sogou"}}) {
        Visitor* v = agent_->AddVisitor(r.id);
        v->SetCardName(r.name);
        v->Ser = r.engine;
        v->Key = "宽带";
        v->IP = "10.1.2.3";
        v->Location = "广东深圳";
        v->EnterTime = clock_->now - 10 * 60 * 1000;
        v->EnterUrl = "https://shop.example/p";
        v->Alias = "商品页";
        // States 2 and 3 get an open chat, with me_ and with zhang respectively.
        if (r.state == 2) OpenChat(v, me_);
        if (r.state == 3) OpenChat(v, zhang);
        agent_->SetVisitorState(v, r.state);
    }
    VisitorListPanel panel(*agent_);
    panel.resize(1100, 300);
    // Fills the grid and runs the flash timer once so the grabbed picture shows the filled list.
    panel.OnBatchUpdateGridDataImpl();
    panel.Timer_ComboBoxFlashTimer();
    const QPixmap picture = panel.grab();
    EXPECT_FALSE(picture.isNull());
    const QByteArray dir = qgetenv("VELQUIN_GRAB_DIR");
    // The picture is written to disk only when the directory variable is set.
    if (!dir.isEmpty()) {
        EXPECT_TRUE(picture.save(QDir(QString::fromLocal8Bit(dir)).filePath("visitors.png")));
    }
}

}  // namespace
