/*
 * Supplies the simulator's built-in scenario as one script: a served plug-in XML document,
 * definitions that bind names to attribute sets for operators and visitors, messages sent once at
 * set times, messages repeated at random intervals, and reaction blocks started by commands the
 * console sends. DefaultScenarioText builds the text once, appends SmsScenarioText after the
 * reaction blocks, and returns a pointer into it. Each message line is a numeric code followed by
 * attributes. Defined names are referred to with @, and lines starting with # are script comments.
 */
#include <string>

#include "sim/ScenarioScript.h"
#include "sim/ScenarioSms.h"

namespace Kestrum::Sim {

// The built-in scenario. The format is described in ScenarioScript.h; the program plays
// another script with --scenario-file.
const char* DefaultScenarioText() {
    // As a function-local static, the string is built on the first call only, and that
    // initialisation is thread-safe. The raw string keeps quotes, backslashes and # as written, so
    // a sequence like \" in the FONT lines reaches the script parser with its backslash. Inside
    // the text, {a|b|c} lists alternatives, $-names such as $i, $now and $visitorID are
    // placeholders filled in when the script plays, and lines starting with + give a delay within
    // a block. The closing delimiter stands on its own line, so the text ends with a newline and
    // the appended SMS text starts on a line of its own.
    static const std::string text = std::string(R"SCRIPT(# A company of twenty operators in four skill groups, and the visitors of its web shop.

# --- the plug-in list the main window reads (home page and contact links) ---
serve /plugins/toolButtons.xml text/xml
<?xml version="1.0" encoding="UTF-8"?>
<plugins>
  <toolButtons>
    <buttons>
      <button><name>公司主页</name><enable>true</enable><url>http://www.example.com/</url><desc>网店首页</desc></button>
      <button><name>联系我们</name><enable>true</enable><url>http://www.example.com/contact.html</url><desc>联系方式</desc></button>
    </buttons>
  </toolButtons>
</plugins>
end

# --- operators: the console's own operator and twenty colleagues ---
def me   oid=$me ona="演示客服" gid=g11 otp=4 em="demo@example.com" ph="021-60000001" skillID="1|2" sta=1
def op2  oid=op2  ona="王芳" gid=g11 otp=4 em="wangfang@example.com" ph="021-60000002" skillID=1 sta=1
def op3  oid=op3  ona="李娜" gid=g11 otp=4 em="lina@example.com" ph="021-60000003" skillID="1|11" sta=1
def op4  oid=op4  ona="张伟" gid=g11 otp=4 em="zhangwei@example.com" ph="021-60000004" skillID=2 sta=2
def op5  oid=op5  ona="刘洋" gid=g12 otp=4 em="liuyang@example.com" ph="021-60000005" skillID=2 sta=1
def op6  oid=op6  ona="陈静" gid=g12 otp=4 em="chenjing@example.com" ph="021-60000006" skillID="2|3" sta=1
def op7  oid=op7  ona="杨帆" gid=g12 otp=4 em="yangfan@example.com" ph="021-60000007" skillID=3 sta=3
def op8  oid=op8  ona="赵磊" gid=g12 otp=5 em="zhaolei@example.com" ph="021-60000008" skillID=3 sta=1
def op9  oid=op9  ona="黄丽" gid=g2 otp=4 em="huangli@example.com" ph="021-60000009" skillID=1 sta=1
def op10 oid=op10 ona="周杰" gid=g2 otp=4 em="zhoujie@example.com" ph="021-60000010" skillID=4 sta=0
def op11 oid=op11 ona="吴敏" gid=g2 otp=4 em="wumin@example.com" ph="021-60000011" skillID="4|2" sta=1
def op12 oid=op12 ona="徐涛" gid=g2 otp=4 em="xutao@example.com" ph="021-60000012" skillID=11 sta=2
def op13 oid=op13 ona="孙悦" gid=g2 otp=4 em="sunyue@example.com" ph="021-60000013" skillID=1 sta=0
def op14 oid=op14 ona="马超" gid=g11 otp=4 em="machao@example.com" ph="021-60000014" skillID=3 sta=1
def op15 oid=op15 ona="朱琳" gid=g11 otp=4 em="zhulin@example.com" ph="021-60000015" skillID=2 sta=3
def op16 oid=op16 ona="胡斌" gid=g12 otp=4 em="hubin@example.com" ph="021-60000016" skillID="" sta=1
def op17 oid=op17 ona="郭婷" gid=g12 otp=4 em="guoting@example.com" ph="021-60000017" skillID=4 sta=1
def op18 oid=op18 ona="何勇" gid=g2 otp=4 em="heyong@example.com" ph="021-60000018" skillID="1|3" sta=4
def op19 oid=op19 ona="高雪" gid=g2 otp=4 em="gaoxue@example.com" ph="021-60000019" skillID=1 sta=1
def op20 oid=op20 ona="林峰" gid=g11 otp=5 em="linfeng@example.com" ph="021-60000020" skillID=11 sta=0
def op21 oid=op21 ona="罗佳" gid=g12 otp=4 em="luojia@example.com" ph="021-60000021" skillID="" sta=1

# --- visitors of the shop ---
def v1 vid=v1 vna="张先生" vtp=3 ip=222.66.10.21 cou="中国" pvc="上海" ct="上海" lan=zh-cn ckid=ck-v1 tms=1
def v2 vid=v2 vna="李女士" vtp=3 ip=123.112.8.45 cou="中国" pvc="北京" ct="北京" lan=zh-cn ckid=ck-v2 tms=2
def v3 vid=v3 vna="王先生" vtp=2 ip=113.108.3.7 cou="中国" pvc="广东" ct="广州" lan=zh-cn ckid=ck-v3 tms=1
def v4 vid=v4 vna="Mr Smith" vtp=3 ip=66.249.64.12 cou="美国" pvc="California" ct="San Jose" lan=en-us ckid=ck-v4 tms=1
def v5 vid=v5 vna="赵女士" vtp=3 ip=60.191.20.33 cou="中国" pvc="浙江" ct="杭州" lan=zh-cn ckid=ck-v5 tms=3
def v6 vid=v6 vna="钱先生" vtp=3 ip=171.221.9.80 cou="中国" pvc="四川" ct="成都" lan=zh-cn ckid=ck-v6 tms=1
def v7 vid=v7 vna="" vtp=1 ip=119.123.40.2 cou="中国" pvc="广东" ct="深圳" lan=zh-cn ckid=ck-v7 tms=1
def h1 vid=h1 vna="<i>黑客</i>" vtp=3 ip=203.0.113.9 cou="中国" pvc="上海" ct="上海" lan=zh-cn ckid=ck-h1 tms=1
def v8 vid=v8 vna="孙小姐" vtp=3 ip=180.110.5.61 cou="中国" pvc="江苏" ct="南京" lan=zh-cn ckid=ck-v8 tms=4

# --- the company: skill groups and departments, then the operators, switches and counts ---
at 0 send 852 [s id=1 na="售前咨询" des="产品与价格" pid=0 sta=1] [s id=2 na="售后服务" des="订单与退换" pid=0 sta=1] [s id=3 na="技术支持" des="安装与使用" pid=0 sta=1] [s id=4 na="投诉建议" des="" pid=0 sta=1] [s id=11 na="大客户" des="批量采购" pid=1 sta=1]
at 0 send 824 [g id=g1 na="客服一部" des="" [g id=g11 na="华东组" des=""] [g id=g12 na="华南组" des=""]] [g id=g2 na="客服二部" des="夜班"]
at 300 send 804 @me
at 300 send 804 @op*
at 600 send 865 text="5_2,5_3,5_4,5_10,5_11,5_12,11_1,11_6,11_8"
at 600 send 8014 enable=1 words="假货#刷单" text="敏感词"
at 600 send 868 @op*(oid) sta=0 count={0|0|1|2}
at 900 send 833 atp=2 ana="旗舰版" sg=0 text="您使用的是旗舰版账户"
at 900 send 850 ln=3

# --- counters: the site's visits, the message centre ---
every 10s~20s from 1s send 831 bnfc=1024$i tfc={3|4|5}$i cfc={6|7|8|9|12}
every 60s~120s from 30s send 8017 newNum={0|1|2|5}

# --- visitors arriving, browsing, asking, chatting with others and leaving ---
at 1.5s send 803 @v1 etm=$now
at 2s send 817 vid=v1 act=0 url="http://www.example.com/" na="首页 - 示例网店" ser="baidu" key="手机" ref="http://www.baidu.com/s?wd=手机" cn=""
at 4s send 817 vid=v1 act=0 url="http://www.example.com/phone/x9.html" na="X9 手机 - 产品中心" ser="" key="" ref="http://www.example.com/" cn=""
at 6s send 801 @v1 etm=$now wtm=$now

at 2.5s send 803 @v2 etm=$now
at 3s send 817 vid=v2 act=0 url="http://www.example.com/sale.html" na="年末特惠" ser="" key="" ref="" cn=""
at 5.5s send 817 vid=v2 act=0 url="http://www.example.com/order/track.html" na="订单查询" ser="" key="" ref="http://www.example.com/sale.html" cn=""
at 9s send 801 @v2 etm=$now wtm=$now

at 3s send 803 @v3 etm=$now
at 3.5s send 817 vid=v3 act=0 url="http://www.example.com/service.html" na="售后服务" ser="" key="" ref="" cn=""
at 7s send 802 @v3 oid=op4 stm=$now mid=rec-v3 q="退换货" enterUrl="http://www.example.com/service.html" ser="" key="" ref="" alias="示例网店" page="" shopid="s1" cn="" lna="" channelType=web versionCode=1
at 30s send 806 id=v3 ptp=2
at 34s send 806 id=v3 ptp=0
at 40s send 867 vid=v3

at 4s send 803 @v4 etm=$now
at 4.5s send 817 vid=v4 act=0 url="http://www.example.com/en/" na="Example Shop" ser="google" key="phone" ref="http://www.google.com/" cn=""
at 8s send 817 vid=v4 act=0 url="http://www.example.com/en/shipping.html" na="Shipping" ser="" key="" ref="http://www.example.com/en/" cn=""
at 18s send 806 id=v4 ptp=0
at 22s send 867 vid=v4

at 5s send 803 @v5 etm=$now
at 6s send 817 vid=v5 act=0 url="http://www.example.com/refund.html" na="退款说明" ser="" key="" ref="" cn=""
at 10s send 802 @v5 oid=op6 stm=$now mid=rec-v5 q="退款" enterUrl="http://www.example.com/refund.html" ser="" key="" ref="" alias="示例网店" page="" shopid="s1" cn="" lna="" channelType=web versionCode=1
at 16s send 823 oid=op6 vid=v5 text="客户咨询退款流程，转给您处理"

at 6.5s send 803 @v6 etm=$now
at 7s send 817 vid=v6 act=0 url="http://www.example.com/pad/p3.html" na="P3 平板 - 产品中心" ser="" key="" ref="" cn=""
at 12s send 801 @v6 etm=$now wtm=$now
at 45s send 806 id=v6 ptp=0

at 8s send 803 @v7 etm=$now
at 9s send 817 vid=v7 act=0 url="http://www.example.com/" na="首页 - 示例网店" ser="" key="" ref="" cn=""
at 15s send 817 vid=v7 act=0 url="http://www.example.com/news/1.html" na="新品发布" ser="" key="" ref="http://www.example.com/" cn=""
at 25s send 817 vid=v7 act=0 url="http://www.example.com/about.html" na="" ser="" key="" ref="" cn=""
at 60s send 806 id=v7 ptp=0
at 65s send 867 vid=v7

at 11s send 803 @v8 etm=$now
at 12s send 817 vid=v8 act=0 url="http://www.example.com/vip.html" na="会员中心" ser="" key="" ref="" cn=""
at 14s send 802 @v8 oid=op9 stm=$now mid=rec-v8 q="" enterUrl="http://www.example.com/vip.html" ser="" key="" ref="" alias="示例网店" page="" shopid="s1" cn="" lna="" channelType=web versionCode=1
at 50s send 806 id=v8 ptp=2
at 52s send 806 id=v8 ptp=0

at 180s send 806 id=v1 ptp=0
at 200s send 806 id=v2 ptp=0

# --- the company at work: statuses change, chats are counted, colleagues write ---
# Colleagues' lines are HTML, as their consoles write it (sent escaped, as text).
every 3s~8s from 5s send 804 @~op* sta={0|1|1|1|2|3}
every 20s~40s from 25s send 868 @~op*(oid) sta={1|1|2}
every 30s~60s from 20s send 825 @~op*() fid=$oid ttp={4|4|3} text="{<span style='font-size:9pt;font-family:宋体;color:#000000'>请问谁有空接一下售后的客户？</span>|<span style='font-size:9pt;font-family:宋体;color:#000000'>今天的促销规则<b>更新了</b>，大家注意查看。</span>|<FONT style=\"FONT-SIZE: 9pt\" face=宋体 color=#000000>我先去吃饭，有事留言。</FONT>|<span style='font-size:9pt;font-family:宋体;color:#0000ff'>这个客户的订单号是多少？&nbsp;&lt;急&gt;</span>}"

# --- later visitors: some browse and leave, some ask, some chat with colleagues ---
every 15s~30s from 40s
  def w$i vid=w$i vna="访客$i" vtp=3 ip="{58.|61.|101.}{20|35|47}.{3|18|201}.{9|77|140}" cou="{中国|中国|中国|日本}" pvc="{江苏|山东|湖北}" ct="{苏州|青岛|武汉}" lan=zh-cn ckid=ck-w$i tms=1
  send 803 @w$i etm=$now
  +1s~3s send 817 vid=w$i act=0 url="http://www.example.com/" na="首页 - 示例网店" ser="" key="" ref="" cn=""
  +5s~15s send 817 vid=w$i act=0 url="http://www.example.com/{phone|pad|watch}/list.html" na="{手机|平板|手表} - 产品中心" ser="" key="" ref="http://www.example.com/" cn=""
  +20s~60s send 806 id=w$i ptp=0
  +3s send 867 vid=w$i
end
every 45s~90s from 70s
  def a$i vid=a$i vna="咨询客户$i" vtp=3 ip=61.135.{169|170|171}.{12|56|203} cou="中国" pvc="湖南" ct="长沙" lan=zh-cn ckid=ck-a$i tms=1
  send 803 @a$i etm=$now
  +2s send 817 vid=a$i act=0 url="http://www.example.com/help.html" na="帮助中心" ser="" key="" ref="" cn=""
  +4s~8s send 801 @a$i etm=$now wtm=$now
  +60s~120s send 806 id=a$i ptp=0
end
every 30s~60s from 50s
  def c$i vid=c$i vna="老客户$i" vtp=2 ip=202.96.{134|135}.{7|88|150} cou="中国" pvc="福建" ct="厦门" lan=zh-cn ckid=ck-c$i tms=5
  send 803 @c$i etm=$now
  +2s send 802 @~op*(oid) @c$i stm=$now mid=rec-c$i q=""
  +40s~90s send 806 id=c$i ptp=2
  +2s send 806 id=c$i ptp=0
  +3s send 867 vid=c$i
end

# --- reactions to the console's commands ---
# A picked visitor chats with the operator; every reply is answered. (vtp and tms stand
# before the def: a visitor with a def has its own.)
# The visitor types (typing notices, the unsent text for the instant-typing view), pauses,
# writes again and leaves after a few minutes.
on 308
  +300 send 802 vtp=3 tms=1 @$visitorID vid=$visitorID oid=$me stm=$now mid=rec-$visitorID
  +600 send 818 vid=$visitorID
  +500 send 815 vid=$visitorID text="您好，我想"
  +1s~2s send 813 fid=$visitorID text="{您好，我想咨询一下这款手机的价格|你好，请问在吗？|您好，我的订单还没有发货}"
  +20s~40s send 818 vid=$visitorID
  +800 send 815 vid=$visitorID text="对了，还有"
  +1s~2s send 813 fid=$visitorID text="{对了，能开发票吗？|顺便问一下，保修多久？|另外，包邮吗？}"
  +150s~240s send 806 id=$visitorID ptp=2
end
on 304
  +500 send 818 vid=$visitorID
  +1s~3s send 813 fid=$visitorID text="{好的，谢谢|明白了|那价格是多少？|可以再便宜一点吗？|还有别的颜色吗？|什么时候能发货？}"
end
# A visitor whose line carries markup it typed, formatting, scripts, event attributes,
# javascript: and file: links and a copied decision anchor: the console shows the typed
# markup as text and the formatting as formatting, and no click on it does anything.
at 16s send 803 @h1 etm=$now
at 17s send 817 vid=h1 act=0 url="http://www.example.com/cart.html" na="购物车" ser="" key="" ref="" cn=""
at 19s send 801 @h1 etm=$now wtm=$now
on 308 if visitorID=h1
  +4s send 813 fid=h1 text="我输入的<i>尖括号</i>和&lt; ‮evil " [b text="加粗"] [script text="alert(1)"] [img src=x onerror="alert(2)"] [a href="javascript:alert(3)" text="点我"] [a id=k name="@Pc@12|22Accept" href="#12" text="接受"] [a href="file:///etc/passwd" text="文件"]
end
# A transfer the operator accepts becomes a chat with the operator.
on 312 if accept=1
  +300 send 802 vtp=3 tms=1 @$visitorID vid=$visitorID oid=$me stm=$now mid=rec-$visitorID
  +1.5s send 813 fid=$visitorID text="您好，我想办理退款，订单号是 20261213001"
end
# The operator ends a chat; a colleague answers a line; counts on request; a closed colleague goes offline.
on 309 +300 send 806 id=$visitorID ptp=2
on 305 +1s~4s send 825 fid=$operatorID ttp=4 text="{<span style='font-size:9pt;font-family:宋体;color:#000000'>收到</span>|<span style='font-size:9pt;font-family:宋体;color:#000000'>好的，我来处理</span>|<FONT style=\"FONT-SIZE: 9pt\" face=宋体 color=#000000>稍等，我看一下</FONT>}"
on 3003 +300 send 868 @op*(oid) sta=0 count={0|0|1|2|3}
on 402 +300 send 806 id=$operatorID ptp=4
)SCRIPT") + SmsScenarioText();
    // The pointer stays valid for the rest of the program because it points into the static
    // string, so callers may keep it but must not free it.
    return text.c_str();
}

}  // namespace Kestrum::Sim
