// Server messages about files, co-browsing and remote assistance: the visitor's answer to
// a file, files received, the end of co-browsing and the steps of remote assistance.
#include <algorithm>
#include <cctype>
#include <string>

#include "protocol/down/ChaterRefuseFileMsg.h"
#include "protocol/down/EndCoBrowser.h"
#include "protocol/down/HaveReceivedAFile.h"
#include "protocol/down/RemoteForOperatorMsg.h"
#include "protocol/down/RemoteOperatingStep.h"
#include "session/BlockLists.h"
#include "session/BusinessAgent.h"
#include "session/MainWindowTarget.h"
#include "session/PictureFetcher.h"
#include "util/HtmlSafe.h"
#include "util/Loger.h"
#include "util/ParamString.h"
#include "util/ShownName.h"
#include "util/UrlPolicy.h"

namespace Kestrum::Velquin {

namespace {

// The entries are upper case with the dot, because IsPicture compares them exactly with
// UpperExtension's result.
const char* const kPictureExtensions[] = {".JPG", ".JPEG", ".JPE", ".JFIF", ".GIF",
                                          ".TIF", ".TIFF", ".PNG", ".ICO",  ".BMP"};

// The upper-cased extension of a file name, dot included; "" without one.
std::string UpperExtension(const std::string& fileName) {
    // Only a dot after the last '/' or '\' counts. For "a.b/c", the dot is at 1 and the slash at
    // 3, which gives "". For "photo.jpg", the result is ".JPG".
    const size_t dot = fileName.find_last_of('.');
    const size_t slash = fileName.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return {};
    std::string ext = fileName.substr(dot);
    // Each char goes through unsigned char, because toupper is undefined for negative values other
    // than EOF.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return ext;
}

// This is an exact match against the ten extensions. A bare "." or a lower-case extension never
// matches.
bool IsPicture(const std::string& ext) {
    return std::find(std::begin(kPictureExtensions), std::end(kPictureExtensions), ext) !=
           std::end(kPictureExtensions);
}

}  // namespace

// Both the visitor and its current chat must exist, or the message is dropped. The accepted flag
// chooses between the accepted and refused wording.
void BusinessAgent::Apply(ChaterRefuseFileMsg& m) {
    Visitor* visitor = FindVisitor(m.vid);
    if (!visitor || !visitor->CurChat) return LogDropped(m, m.vid);
    visitor->CurChat->AddLine(0, ChattingActivity::kPlain, 0,
                              std::string(m.accepted ? "访客接受了文件:" : "访客拒绝了文件:") +
                                  "\"" + HtmlEscape(FullShownName(m.fna)) + "\"。");
    // The event fires whenever any visitor is current, even when this visitor is not the current
    // one.
    if (curVisitor_) events_.CurChatChanged.Raise();
}

std::string BusinessAgent::ReceivedFileLink(const std::string& url, const std::string& name) {
    // Only a web address makes a link; anything else is shown as text.
    // A file name shows as names do: on one line, its direction kept inside it.
    const std::string shown = HtmlEscape(FullShownName(name));
    if (!Util::IsWebAddress(url)) return "\"" + shown + "\"";
    // The URL and the name are both escaped, because one goes into an attribute and the other into
    // the text.
    return "<a target='_blank' href='" + HtmlEscape(url) + "'>\"" + shown + "\"</a>";
}

// An address that is not a web address gives an empty string, so the caller's line shows no image.
// The width and height are written as bare numbers.
std::string BusinessAgent::ReceivedPicture(const std::string& url, int width, int height) {
    if (!Util::IsWebAddress(url)) return {};
    const std::string href = HtmlEscape(url);
    return "<br/><a href='" + href + "' target='_blank'><img src='" + href +
           "' border='0' width=" + std::to_string(width) + " height=" + std::to_string(height) +
           "/></a>";
}

// Visitor files (ptp 2) go to the visitor's chat, and operator files (ptp 4 or 5) go to the
// operator chat. Any other ptp is logged and dropped.
void BusinessAgent::Apply(HaveReceivedAFile& m) {
    // The address is kept as sent: a secure one stays secure.
    const std::string ext = UpperExtension(m.fna);
    const bool picture = IsPicture(ext);
    if (m.ptp == 2) {
        Visitor* visitor = FindVisitor(m.pid);
        if (!visitor) return LogDropped(m, m.pid);
        // The unread markers change before the block-list check. A blocked visitor's counters
        // still rise even though no line is shown.
        visitor->UnansweredLine = true;
        if (visitor->NewMessageCount < INT32_MAX) ++visitor->NewMessageCount;
        // -1 marks "no unanswered line", so both timers start only on the first unanswered item.
        if (visitor->UnansweredSince == -1) {
            visitor->UnansweredSince = 0;
            visitor->UnansweredSince2 = 0;
        }
        if (IPPrevent::GetInstance().Contains(visitor->IP) ||
            VIDPrevent::GetInstance().Contains(visitor->ID))
            return LogDropped(m, m.pid);
        Log().Log(1000, "ReceiveFileName1::", m.fna);
        Log().Log(1000, "ReceiveFileName2::", ext);
        // With no current chat, only the counters change. No line is added and no event is raised.
        if (!visitor->CurChat) return;
        const std::string name = LineNameHtml(visitor->GetDisplayName());
        std::string notice;
        if (picture) {
            events_.PictureDelivered.Raise(m.furl);
            // JPEG pictures are shown at their own size once measured on a worker; until
            // then (and when that fails) at the fallback size.
            const bool jpeg = ext == ".JPG" || ext == ".JPEG";
            // JPEG starts at 380×380 and every other picture at 280×250. The measured size may
            // later replace the JPEG size.
            const int size[2] = {jpeg ? 380 : 280, jpeg ? 380 : 250};
            std::string head = "<font size='3' color='#999999'>访客" + name + "给您传送了一个图片" +
                               ReceivedFileLink(m.furl, m.fna) + "</font>";
            ChattingActivity* chat = visitor->CurChat;
            const auto& item = chat->AddLine(0, ChattingActivity::kPlain, 0,
                                             head + ReceivedPicture(m.furl, size[0], size[1]));
            // Without a main window the size could not come back: nothing is fetched.
            if (jpeg && pictures_ && Util::MayFetchPicture(m.furl) && windowTarget_->HasWindow()) {
                const uint64_t id = ++nextPictureId_;
                pendingPictures_[id] = PendingPicture{chat, chat->Items.size() - 1, item.Text,
                                                      std::move(head), m.furl};
                pictures_->Fetch(id, m.furl, ext);
            }
            // The notice is plain, unescaped text meant for the event, not for the chat HTML.
            notice = "传送了一张图片:\"" + FullShownName(m.fna) + "\"。";
        } else {
            // The line is added empty first, so that its index can name the file. With six items,
            // the id is "div5".
            auto& item = visitor->CurChat->AddLine(0, ChattingActivity::kPlain, 0, std::string());
            const std::string fileId = "div" + std::to_string(visitor->CurChat->Items.size() - 1);
            const DecisionLink& cancel =
                AddDecisionLink(item, DecisionLink::Kind::FileCancel, fileId, visitor->ID);
            item.Links.back().FileName = FullShownName(m.fna);
            item.Text = "<font size='3' color='#999999'>访客" + name + "给您传送了一个文件" +
                        ReceivedFileLink(m.furl, m.fna) + "，您可以" + cancel.Anchor("取消") +
                        "</font>";
            notice = "传送了一个文件:\"" + FullShownName(m.fna) + "\"。";
        }
        NotifyChatChanged(*visitor);
        events_.VisitorSendMsgToMe.Raise(visitor, notice, 17);
        return;
    }
    if (m.ptp == 4 || m.ptp == 5) {
        Operator* op = FindOperator(m.pid);
        if (!op) return LogDropped(m, m.pid);
        std::string line = "<font size='3' color='#999999'>客服" + LineNameHtml(op->Name) +
                           (picture ? "给您传送了一个图片" : "给您传送了一个文件") +
                           ReceivedFileLink(m.furl, m.fna) + "</font>";
        if (picture) events_.PictureDelivered.Raise(m.furl);
        // Operators' pictures get a fixed 50×35 thumbnail, and only for a web address.
        if (picture && Util::IsWebAddress(m.furl))
            line += "<br/><a href='" + HtmlEscape(m.furl) + "' target='_blank'><img src='" +
                    HtmlEscape(m.furl) + "' border='0' width='50' height='35'/></a>";
        OperatorChattingActivity::OperatorChattingItem item;
        item.Time = m.GetTm();
        item.Kind = 1;
        item.From = Operators.at(m.pid);
        item.To = ownOperator_;
        item.Text = line;
        OperatorChat->Items.push_back(std::move(item));
        events_.OperatorChatChanged.Raise();
        events_.OperatorSendMsgToMe.Raise(op, false, line);
        return;
    }
    LogDropped(m, m.pid);
}

// The pending entry is removed before any check, so an id already handled, or never issued, does
// nothing.
void BusinessAgent::OnPictureMeasured(uint64_t id, std::optional<JpegSize> size) {
    auto it = pendingPictures_.find(id);
    if (it == pendingPictures_.end()) return;
    const PendingPicture pending = std::move(it->second);
    pendingPictures_.erase(it);
    // Not measured: the fallback size stays.
    if (!size) return;
    ChattingActivity* chat = pending.chat;
    // A line that was removed, or whose text changed since the fetch, is left alone. An index
    // alone could point at a different line by now.
    if (pending.index >= chat->Items.size() || chat->Items[pending.index].Text != pending.text)
        return;
    const JpegSize shown = PictureFetcher::ShownSize(*size);
    chat->Items[pending.index].Text =
        pending.head + ReceivedPicture(pending.url, shown.width, shown.height);
    // The text changes in place and the item count stays the same, so Revision is bumped to mark
    // the change.
    ++chat->Revision;
    ModelOperation operation(*this);
    if (Visitor* visitor = chat->GetChater()) NotifyChatChanged(*visitor);
}

// Co-browsing is cleared for every etp. A chat line is added only for etp 0 (refused) or 1 (window
// closed).
void BusinessAgent::Apply(EndCoBrowser& m) {
    Visitor* visitor = FindVisitor(m.vid);
    if (!visitor) return LogDropped(m, m.vid);
    const std::string name = LineNameHtml(visitor->GetDisplayName());
    if (visitor->CurChat && (m.etp == 0 || m.etp == 1))
        visitor->CurChat->AddLine(0, ChattingActivity::kPlain, 0,
                                  "<font size='3' color='#999999'>访客" + name +
                                      (m.etp == 0 ? "拒绝接受协同浏览。" : "关闭了协同浏览窗口。") +
                                      "</font>");
    visitor->CoBrowsing = false;
    visitor->EditDetails().CoBrowseId.clear();
    events_.EndCoBrowser.Raise(visitor, m.etp);
    // The visitor is looked up again after the event, and the chat is notified only if the same
    // visitor is still registered under this ID.
    if (FindVisitor(m.vid) == visitor) NotifyChatChanged(*visitor);
    events_.HelpBrowseChanged.Raise("", false, m.vid);
}

// A placeholder line is added first so that links can be attached to it. Step 11 and steps 12 or
// 22 fill in its text; any other step removes it.
void BusinessAgent::Apply(RemoteOperatingStep& m) {
    Visitor* visitor = FindVisitor(m.vid);
    if (!visitor || !visitor->CurChat) return LogDropped(m, m.vid);
    const std::string name = LineNameHtml(visitor->GetDisplayName());
    auto& item = visitor->CurChat->AddLine(0, ChattingActivity::kPlain, 0, std::string());
    // Both links carry the same step text, so an accept or a refuse can be traced back to its
    // step.
    auto links = [&](const std::string& step) {
        const std::string accept =
            AddDecisionLink(item, DecisionLink::Kind::RemoteAccept, step, visitor->ID)
                .Anchor("接受");
        const std::string refuse =
            AddDecisionLink(item, DecisionLink::Kind::RemoteRefuse, step, visitor->ID)
                .Anchor("拒绝");
        return std::make_pair(accept, refuse);
    };
    if (m.step == 11) {
        auto [accept, refuse] = links("11");
        item.Text = "<font size='3' color='#000000'>访客 " + name +
                    " 邀请您远程连接其电脑进行远程协助，请选择" + accept + "或" + refuse +
                    "。</font>";
    } else if ((m.step == 12 || m.step == 22) && m.type) {
        auto [accept, refuse] = links(std::to_string(m.step));
        item.Text = "<font size='3' color='#000000'>访客 " + name +
                    " 接受了您的远程协助邀请，远程协助已就绪，请选择" + accept + "或" + refuse +
                    "建立远程协助。</font>";
    } else if (m.step == 12 || m.step == 22) {
        item.Text =
            "<font size='3' color='#000000'>访客 " + name + " 拒绝了您的远程协助邀请。 </font>";
    } else {
        // This removes the placeholder added above; it relies on no line having been appended in
        // between. The event below still fires.
        visitor->CurChat->Items.pop_back();
    }
    events_.CurChatChanged.Raise();
}

// The visitor ID and type are passed on unchanged; nothing is stored.
void BusinessAgent::Apply(RemoteForOperatorMsg& m) {
    events_.RemoteForOperator.Raise(m.vid, m.type);
}

}  // namespace Kestrum::Velquin
