#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Kestrum::Velquin {

class PhoneVisitor;

// The rules of the SMS page that need no window: the texts it shows and sends, the
// navigation item's count and flash frames, and the send-SMS dialog's checks.
namespace SmsRules {

// The captions of the page and its boxes.
inline constexpr std::string_view kNoticeCaption = "Tarvo在线客服平台通知";
inline constexpr std::string_view kSendCaption = "Tarvo在线客服平台提示";
inline constexpr std::string_view kBadNumber = "手机号码不合法，请重新输入";
inline constexpr std::string_view kEmptyContent = "短信内容不能为空,请输入内容后重试";
// The longest content the send-SMS dialog takes, in characters.
inline constexpr int kMaxContentLength = 1000;
// The notice event an incoming SMS raises (its settings are those of a refused invitation).
inline constexpr int kIncomingNotice = 2;
// The flash period of the navigation item.
inline constexpr int kFlashMs = 800;
// The navigation item's picture at rest; the flash shows 17 + frame (18, 19, 20).
inline constexpr int kRestingPicture = 19;

// The line of the SMS as shown: the SMS's text (as the server writes it, character
// references included) made into HTML that shows exactly that text: every reference is
// read, every character that means markup is escaped, line breaks become "<br>". Markup in
// an SMS so shows as the characters typed, never as formatting or links. Its direction
// controls become U+FFFD, so it cannot turn the direction of the lines after it.
std::string SmsTextToHtml(std::string_view serverText);
// The operator's typed SMS as HTML for the session: its text escaped, line breaks as
// "<br>" (the session sends the HTML's text and shows the HTML).
std::string TypedSmsToHtml(std::string_view typed);

// The phone number of the send-SMS dialog: 5 to 16 characters, each a digit "0" to "9".
bool IsPhoneNumber(std::string_view number);
enum class SendCheck { Ok, BadNumber, EmptyContent };
// The dialog's checks in their order: the number, then the content (blanks count as
// content; only the empty text is refused).
SendCheck CheckSendToPhone(std::string_view number, std::string_view content);

// The number of phone visitors with unseen SMS.
int CountUnread(const std::map<std::string, std::unique_ptr<PhoneVisitor>>& phones);
// The navigation item's caption for that number: "短信对话(n)", or "短信对话" for 0.
std::string NavigationCaption(int unread);
// The flash: the picture of a frame (1, 2, 3) and the frame after it.
inline int32_t FlashPicture(int32_t frame) {
    return 17 + frame;
}
inline int32_t NextFlashFrame(int32_t frame) {
    return frame >= 3 ? 1 : frame + 1;
}

// "您正在与" + number + "对话".
std::string TalkingWithLabel(std::string_view number);
// The close question: "确定要关闭与短信访客" + '"' + number + '"' + "的对话吗?".
std::string CloseQuestion(std::string_view number);
// The notice of an incoming SMS: "手机用户 " + number + " 给您发送了一条消息。".
std::string IncomingNotice(std::string_view number);

// What the FAQ lookup does with a change of an input while typing. `mode` is the lookup
// the operator chose (0 off, 1 the FAQ tree's search box, 2 the input's own suggestions);
// `count` is N, the lookup takes the start of the text up to a display width of 2 × N
// (ASCII 1, any other character 2), never cutting a character.
struct FaqFollowUp {
    bool setSearchText = false;  // put `searchText` into the FAQ tree's search box
    std::string searchText;
};
FaqFollowUp FollowUpFaq(std::string_view text, int mode, int count);

}  // namespace SmsRules
}  // namespace Kestrum::Velquin
