/*
 * Checks OperatorChatRenderer, which turns operator chat items into HTML. AppendItem renders one
 * item, Render a whole log, and RenderCached must give exactly what Render gives while the log,
 * names and texts change. Item kind 0 is a chat line whose head colour depends on whether the
 * sender is the viewing operator, passed as the last argument. Kind 1 is a ready-made line, kind 2
 * a notice, and any other kind gives only a line break. Further tests cover escaping and a
 * receiver that no longer exists.
 */
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "session/Activity.h"
#include "session/Operator.h"
#include "session/OperatorChatRenderer.h"

namespace Kestrum::Velquin {
namespace {

using Item = OperatorChattingActivity::OperatorChattingItem;

// Items hold sender and receiver through shared ownership; Name is set afterwards so a test can
// rename an operator the log already holds.
std::shared_ptr<Operator> MakeOperator(const std::string& id, const std::string& name) {
    auto op = std::make_shared<Operator>(id);
    op->Name = name;
    return op;
}

// 2023-11-14 22:13:20 UTC = 06:13:20 at UTC+8.
constexpr int64_t kTime = 1'700'000'000'000;

// The two heads differ only in sender colour: #0088FF for the viewing operator's own lines,
// #ff8833 for anyone else's.
const std::string kSelfHead =
    "<b><font size='3' color='#0088FF'><font size='3' color='#000000'>06:13:20</font>&nbsp;&nbsp;";
const std::string kOtherHead =
    "<b><font size='3' color='#ff8833'><font size='3' color='#000000'>06:13:20</font>&nbsp;&nbsp;";
const std::string kTo = "</font></b><font size='3'> 对 </font> ";
const std::string kAll =
    "<b><font size='3' color='#0088ff'>所有人</font></b><font size='3'> 说:</font><br>";
const std::string kSaid = "</font></b><font size='3'> 说:</font><br>";

TEST(OperatorChatRenderer, EveryKind) {
    auto self = MakeOperator("me", "小王");
    auto li = MakeOperator("li", "老李");
    struct Case {
        const char* what;
        Item item;
        std::string html;
    };
    // The receiver block writes the viewing operator's colour as lower-case #0088ff, unlike the
    // head's upper-case form, and these exact strings depend on that spelling; kind 1 ignores time
    // and names, and kind 0 keeps the <b> tags in its text.
    const Case cases[] = {
        {"own line to one", Item{kTime, 0, self, li, "你好"},
         kSelfHead + "小王" + kTo + "<b><font size='3' color='#ff8833'>老李" + kSaid + "你好<br>"},
        {"own line to all", Item{kTime, 0, self, {}, "大家好"},
         kSelfHead + "小王" + kTo + kAll + "大家好<br>"},
        {"other's line to me", Item{kTime, 0, li, self, "<b>hi</b>"},
         kOtherHead + "老李" + kTo + "<b><font size='3' color='#0088ff'>小王" + kSaid +
             "<b>hi</b><br>"},
        {"other's line to all", Item{kTime, 0, li, {}, "x"},
         kOtherHead + "老李" + kTo + kAll + "x<br>"},
        {"ready-made line", Item{0, 1, self, li, "<span>文件已发送</span>"},
         "<span>文件已发送</span><br>"},
        {"notice", Item{0, 2, {}, {}, "服务器维护"},
         "<br><img src='通知.bmp'><br>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<font size='3' "
         "color='#ff0000'>服务器维护</font><br><br>"},
        {"unknown kind", Item{kTime, 7, self, li, "lost"}, "<br>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        OperatorChatRenderer::AppendItem(out, c.item, self.get());
        EXPECT_EQ(out, c.html);
    }
}

TEST(OperatorChatRenderer, HostileNamesAndLinesAreHarmless) {
    auto self = MakeOperator("me", "<img src=x onerror=alert(1)>");
    auto evil = MakeOperator("ev", "</font><script>alert(2)</script>");
    OperatorChattingActivity log;
    log.Items.push_back(Item{kTime, 0, evil, self,
                             "<script>alert(3)</script><img src=x onerror=alert(4)>"
                             "<a href='javascript:alert(5)'>j</a>"
                             "<a href='@Pc@alert'>pc</a><a href='http://ok.example/'>ok</a>"});
    log.Items.push_back(Item{kTime, 0, self, evil, "mine"});
    log.Items.push_back(Item{0, 2, {}, {}, "<iframe src='http://x'></iframe>note"});
    std::string html = OperatorChatRenderer::Render(log, self.get());
    // Each probe must be gone as markup; "<img src=x" covers both the viewing operator's name and
    // the image in the text.
    for (const char* bad : {"<script", "javascript:", "@Pc@", "<iframe", "<img src=x"}) {
        EXPECT_EQ(html.find(bad), std::string::npos) << bad << " in " << html;
    }
    // No tag carries an event handler (escaped text may show the word).
    EXPECT_FALSE(std::regex_search(html, std::regex("<[^>]*onerror"))) << html;
    // The hostile sender name is escaped into visible text, not dropped, and the plain http link
    // survives.
    EXPECT_NE(html.find("&lt;/font&gt;&lt;script&gt;"), std::string::npos) << html;
    EXPECT_NE(html.find("http://ok.example/"), std::string::npos) << html;
    EXPECT_NE(html.find("note"), std::string::npos) << html;
}

// RenderCached is checked against Render after an append, a sender rename and an in-place text
// change, so any reuse of an older item's HTML must notice all three.
TEST(OperatorChatRenderer, CachedRenderEqualsTheFullOneAsTheLogChanges) {
    auto self = MakeOperator("me", "我");
    auto li = MakeOperator("li", "老李");
    OperatorChattingActivity log;
    OperatorChatRenderer renderer;
    log.Items.push_back(Item{kTime, 0, li, self, "<b onclick='x'>a</b>"});
    log.Items.push_back(Item{0, 2, {}, {}, "<script>n</script>notice"});
    EXPECT_EQ(renderer.RenderCached(log, self.get()),
              OperatorChatRenderer::Render(log, self.get()));
    log.Items.push_back(Item{kTime, 0, li, {}, "<i>b</i>"});
    li->Name = "李四";  // a renamed sender shows at once
    log.Items[1].Text = "<u>changed</u>";
    std::string cached = renderer.RenderCached(log, self.get());
    EXPECT_EQ(cached, OperatorChatRenderer::Render(log, self.get()));
    EXPECT_NE(cached.find("李四"), std::string::npos);
    EXPECT_NE(cached.find("<u>changed</u>"), std::string::npos);
}

TEST(OperatorChatRenderer, ReceiverThatLeftIsNotShownAsAll) {
    auto self = MakeOperator("me", "我");
    Item item{kTime, 0, self, {}, "t"};
    {
        // gone is the only owner, so leaving the block destroys the operator and item.To has
        // nothing behind it; the line must still end in kSaid instead of reading as addressed to
        // all.
        auto gone = MakeOperator("g", "走了");
        item.To = gone;
    }
    std::string out;
    OperatorChatRenderer::AppendItem(out, item, self.get());
    EXPECT_EQ(out.find("所有人"), std::string::npos) << out;
    EXPECT_NE(out.find(kSaid), std::string::npos) << out;
}

}  // namespace
}  // namespace Kestrum::Velquin
