/*
 * Returns the script of the chat-operation tests: three colleagues and four visitors are defined,
 * and all four visitors are sent as 803 at 300 ms. At 500 ms v1 is sent as 801, while v2 and v4
 * are in 802 chats with op2 and op4. Reactions to commands 308, 311, 314, 401, 306 and 312 follow.
 */
#include "sim/SimChatOperations.h"

namespace Kestrum::Sim {

const char* ChatOperationsScenarioText() {
    // Each 802 reaction adds vid=$visitorID after @$visitorID, so the element carries vid even for
    // a visitor without a def. The 401 rule's two 814 lines come 300 and 600 ms after the request,
    // since each delay counts from the step before.
    return R"SCRIPT(# The chat operations answered as a server answers them.
def op2 oid=op2 ona="王芳" gid=g11 otp=4 em="" ph="" skillID=1 sta=1
def op3 oid=op3 ona="李娜" gid=g11 otp=4 em="" ph="" skillID=1 sta=2
def op4 oid=op4 ona="张伟" gid=g11 otp=4 em="" ph="" skillID=1 sta=1
def v1 vid=v1 vna="张先生" vtp=3 ip=222.66.10.21 cou="中国" pvc="上海" ct="上海" lan=zh-cn ckid=ck-v1 tms=1
def v2 vid=v2 vna="李女士" vtp=3 ip=123.112.8.45 cou="中国" pvc="北京" ct="北京" lan=zh-cn ckid=ck-v2 tms=1
def v3 vid=v3 vna="王先生" vtp=3 ip=113.108.3.7 cou="中国" pvc="广东" ct="广州" lan=zh-cn ckid=ck-v3 tms=1
def v4 vid=v4 vna="赵女士" vtp=3 ip=60.191.20.33 cou="中国" pvc="浙江" ct="杭州" lan=zh-cn ckid=ck-v4 tms=1

at 100 send 865 text="5_2,5_3,11_1"
at 200 send 804 @op2
at 200 send 804 @op3
at 200 send 804 @op4
at 300 send 803 @v1 etm=$now
at 300 send 803 @v2 etm=$now
at 300 send 803 @v3 etm=$now
at 300 send 803 @v4 etm=$now
at 500 send 801 @v1 etm=$now wtm=$now
at 500 send 802 vtp=3 tms=1 @v2 oid=op2 stm=$now mid=rec-v2
at 500 send 802 vtp=3 tms=1 @v4 oid=op4 stm=$now mid=rec-v4
at 1500 send 823 oid=op4 vid=v4 text="这位客户要退货，请帮忙处理"

# The operator takes a waiting visitor.
on 308 +300 send 802 vtp=3 tms=1 @$visitorID vid=$visitorID oid=$me stm=$now mid=rec-$visitorID

# A transfer: op2 takes the chat, op3 is busy and refuses.
on 311 if operatorID=op2 +400 send 802 vtp=3 tms=1 @$visitorID vid=$visitorID oid=op2 stm=$now mid=rec-$visitorID
on 311 if operatorID=op3 +400 send 805 vid=$visitorID text="正在忙，请转给别人"

# An invitation the visitor accepts.
on 314 +400 send 802 vtp=3 tms=1 @$visitorID vid=$visitorID oid=$me stm=$now mid=rec-$visitorID

# Monitoring op2: the lines of op2's chat stream in.
on 401 if operatorID=op2
  +300 send 814 fid=v2 ftp=2 tid=op2 ttp=4 text="请问这款有现货吗？"
  +300 send 814 fid=op2 ftp=4 tid=v2 ttp=2 text="有的，今天就能发货"
end

# A pushed page: the visitor's browser opened it and the visitor says so.
on 306 +400 send 813 fid=$visitorID text="页面打开了，谢谢"

# The operator accepts the chat op4 offered.
on 312 if accept=1 +300 send 802 vtp=3 tms=1 @$visitorID vid=$visitorID oid=$me stm=$now mid=rec-$visitorID
)SCRIPT";
}

}  // namespace Kestrum::Sim
