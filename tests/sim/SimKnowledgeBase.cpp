/*
 * Holds the simulated server's canned knowledge: a fixed scenario script that pushes the
 * libraries, and a knowledge-base answer built from the question of a request. Answer passes every
 * question, answer and address through Entry, so the canned text can hold markup characters.
 */
#include "sim/SimKnowledgeBase.h"

#include <string_view>

#include "sim/SimChatServer.h"
#include "util/TextEscape.h"

namespace Kestrum::Sim::SimKnowledgeBase {
namespace {

using Velquin::XmlEscape;

// Each field is XML-escaped, and an empty url still yields an empty url element.
std::string Entry(std::string_view question, std::string_view answer, std::string_view url) {
    return "<question>" + XmlEscape(question) + "</question><answer>" + XmlEscape(answer) +
           "</answer><url>" + XmlEscape(url) + "</url>";
}

}  // namespace

const char* ScenarioText() {
    // The raw string keeps quotes and brackets as they are; the libraries hold odd items on
    // purpose, such as markup in a FAQ text, a file: link and an empty folder.
    return R"SCRIPT(
# --- canned knowledge: the libraries the server pushes after the login ---
at 700 send 816 ver=3 [dir na="售前咨询" [faq id=f1 ft="价格说明" oid=op2 text="本店商品价格均含税，可开具发票。"] [faq id=f2 ft="发货时间" oid=op2 text="下单后 48 小时内发货，节假日顺延。"] [dir na="优惠活动" [faq id=f3 ft="年末特惠" oid=op2 text="全场满 300 减 30，活动截至月底。"]]] [dir na="售后服务" [faq id=f4 ft="退货政策" oid=op2 text="签收后 7 天内可无理由退货，请保持包装完好。"] [faq id=f5 ft="Warranty" oid=op8 text="Every phone carries a one-year warranty."]] [faq id=f6 ft="标记示例" oid=op2 text="<b>粗体</b> & <script>x</script>"]
at 700 send 848 ver=2 [faq id=p1 ft=" 我的问候 " oid=$me text="您好，很高兴为您服务，请问有什么可以帮您？"] [dir na="常用" [faq id=p2 ft="稍等" oid=$me text="请稍等，我帮您查询一下。"]]
at 700 send 827 ver=4 [url id=u1 na="产品中心" oid=op2 text="http://www.example.com/products.html"] [dir na="服务" [url id=u2 na="订单查询" oid=op2 text="http://www.example.com/order/track.html"] [url id=u3 na="退款说明" oid=op2 text="https://www.example.com/refund.html"]]
at 700 send 834 [favor id=fa1 na="示例网店" url="http://www.example.com/" oid=$me] [dir na="工具" [favor id=fa2 na="快递查询" url="https://www.example.com/express" oid=$me] [favor id=fa3 na="本地文件" url="file:///etc/passwd" oid=$me]] [dir na="空目录"]
at 700 send 847 [fuf fid=100 fna="价目表.xlsx" fsz=20480 oid=op2] [fuf fid=101 fna="说明书 & 保修.pdf" fsz=102400 oid=op2]
)SCRIPT";
}

std::string Answer(const RecordedRequest& request) {
    const std::string question = request.Param("question");
    // The session ID is "kb-" plus the operatorId parameter, put in without escaping; operator op2
    // gives kb-op2.
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><sessionid>kb-" +
                       request.Param("operatorId") + "</sessionid>";
    // The return test comes first, so a question holding both "退货" and "发票" gets the return
    // answer; matching is a case-sensitive byte search, so "Return" does not match.
    if (question.find("退货") != std::string::npos ||
        question.find("return") != std::string::npos) {
        body += "<accurateResult>" +
                Entry("如何退货？", "签收后 7 天内可无理由退货，请保持包装完好。",
                      "http://www.example.com/refund.html") +
                "</accurateResult><relativeResult><result>" +
                Entry("退款多久到账？", "退款在 3 个工作日内原路退回。", "") + "</result><result>" +
                Entry("换货要运费吗？", "质量问题换货由本店承担运费。", "") +
                "</result></relativeResult>";
    } else if (question.find("发票") != std::string::npos) {
        body += "<accurateResult>" + Entry("能开发票吗？", "可以，下单时填写发票抬头即可。", "") +
                "</accurateResult>";
    } else {
        // An empty body, not an empty root, stands for no answer found.
        return {};
    }
    return body + "</root>";
}

}  // namespace Kestrum::Sim::SimKnowledgeBase
