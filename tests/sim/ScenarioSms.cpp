/*
 * Returns the SMS part of the built-in script as one raw string. It holds three timed incoming SMS
 * from two numbers and a reply 2 to 5 s after every code 3001 request. Code 8004 ends a chat 300
 * ms after each code 3004 request and once at 300 s.
 */
#include "sim/ScenarioSms.h"

namespace Kestrum::Sim {

const char* SmsScenarioText() {
    // The reply reuses the request's $ph, so its smsId becomes "sms-" followed by that number.
    return R"SCRIPT(
# --- SMS: phone users write to the company; the operator answers from the SMS page ---
# ty=0 is an SMS of the phone user, ty=1 a line of the operator side. The second SMS carries
# markup the user typed: the console shows it as the characters typed.
at 20s send 8001 ph=13812345678 ty=0 smsId=sms-1001 text="您好，我在网上下的订单什么时候发货？"
at 26s send 8001 ph=13812345678 ty=0 smsId=sms-1001 text="订单号是 20261213002 <b>急</b> & 谢谢"
at 35s send 8001 ph=15900001111 ty=0 smsId=sms-1002 text="请问你们周末营业吗？"
# Every SMS the operator sends (from a chat or to a typed number) is answered.
on 3001
  +2s~5s send 8001 ph=$ph ty=0 smsId=sms-$ph text="{好的，谢谢|收到，我等您消息|那运费怎么算？}"
end
# Closing an SMS chat: the server ends it; an unanswered one expires after a while.
on 3004 +300 send 8004 ph=$ph
at 300s send 8004 ph=15900001111
)SCRIPT";
}

}  // namespace Kestrum::Sim
