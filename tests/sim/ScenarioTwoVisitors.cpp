/*
 * Returns a script in which v1 and then v2, each defined once, get a code 803 element followed 200
 * ms later by a code 801 element.
 */
#include "sim/ScenarioTwoVisitors.h"

namespace Kestrum::Sim {

const char* TwoAskingVisitorsScript() {
    return R"SCRIPT(
def v1 vid=v1 vna="张先生" vtp=3 ip=222.66.10.21 cou="中国" pvc="上海" ct="上海" lan=zh-cn ckid=ck-v1 tms=1
def v2 vid=v2 vna="李女士" vtp=3 ip=123.112.8.45 cou="中国" pvc="北京" ct="北京" lan=zh-cn ckid=ck-v2 tms=1
at 300 send 803 @v1 etm=$now
at 500 send 801 @v1 etm=$now wtm=$now
at 600 send 803 @v2 etm=$now
at 800 send 801 @v2 etm=$now wtm=$now
)SCRIPT";
}

}  // namespace Kestrum::Sim
