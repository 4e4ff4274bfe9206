/*
 * Provides the transfer test script and two ways to answer kInvitePagePath on a SimChatServer. One
 * page's setInviteContent records each text in window.inviteTexts and shows it in the invite div;
 * the other page only creates the empty array.
 */
#include "sim/SimChatDialogs.h"

#include "sim/SimChatServer.h"

namespace Kestrum::Sim {

const char* TransferScenarioText() {
    // The three 311 rules choose by request value: operatorID op2 or op3, or skillId 2. Each
    // reacts 300 ms after the request, and @$visitorID carries a visitor's attributes only when
    // the request names v1 or v2.
    return R"SCRIPT(# Colleagues who accept, refuse or take a transfer, and a transfer offered to me.
def me  oid=$me ona="演示客服" gid=g1 otp=4 skillID=1 sta=1
def op2 oid=op2 ona="王芳" gid=g1 otp=4 skillID=1 sta=1
def op3 oid=op3 ona="李娜" gid=g1 otp=4 skillID="1|2" sta=1
def op4 oid=op4 ona="张伟" gid=g1 otp=4 skillID=2 sta=2
def v1 vid=v1 vna="张先生" vtp=3 ip=222.66.10.21 cou="中国" pvc="上海" ct="上海" lan=zh-cn ckid=ck-v1 tms=1
def v2 vid=v2 vna="李女士" vtp=3 ip=123.112.8.45 cou="中国" pvc="北京" ct="北京" lan=zh-cn ckid=ck-v2 tms=1
at 0 send 852 [s id=1 na="售前咨询" des="" pid=0 sta=1] [s id=2 na="售后服务" des="" pid=0 sta=1]
at 100 send 804 @me
at 100 send 804 @op*
at 200 send 803 @v1 etm=$now
at 200 send 803 @v2 etm=$now
at 400 send 802 vtp=3 tms=1 @v1 oid=$me stm=$now mid=rec-v1
at 400 send 802 vtp=3 tms=1 @v2 oid=op2 stm=$now mid=rec-v2
at 700 send 823 oid=op2 vid=v2 text="<b>VIP</b> 客户，请帮忙处理"
# op2 accepts: the visitor chats with op2.
on 311 if operatorID=op2 +300 send 802 vtp=3 tms=1 @$visitorID oid=op2 stm=$now mid=rec-$visitorID
# op3 refuses with a reason.
on 311 if operatorID=op3 +300 send 805 vid=$visitorID text="正在忙，请转给其他同事"
# Group 2 takes the chat: op4 answers it.
on 311 if skillId=2 +300 send 802 vtp=3 tms=1 @$visitorID oid=op4 stm=$now mid=rec-$visitorID
# An accepted transfer to me becomes my chat.
on 312 if accept=1 +300 send 802 vtp=3 tms=1 @$visitorID oid=$me stm=$now mid=rec-$visitorID
)SCRIPT";
}

// textContent inserts the text as characters, so any markup in it is not parsed.
void ServeInvitePage(SimChatServer& server) {
    server.ServeFile(kInvitePagePath, "text/html; charset=utf-8", R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>邀请风格</title>
<script>
window.inviteTexts = [];
function setInviteContent(text) {
  window.inviteTexts.push(text);
  document.getElementById('invite').textContent = text;
}
</script></head>
<body><div id="invite">欢迎光临</div></body></html>
)HTML");
}

// On this page typeof setInviteContent is "undefined", while window.inviteTexts still exists.
void ServeInvitePageWithoutScript(SimChatServer& server) {
    server.ServeFile(kInvitePagePath, "text/html; charset=utf-8",
                     "<!DOCTYPE html><html><head><meta charset='utf-8'><title>邀请风格</title>"
                     "<script>window.inviteTexts = [];</script></head>"
                     "<body>no preview</body></html>");
}

}  // namespace Kestrum::Sim
