// The session object's file sending: files to the current visitor and to other operators,
// screen captures, uploads of frequently used files and the company's shared files.
#include <sys/stat.h>

#include <algorithm>

#include "net/AgentChannel.h"
#include "net/TFastServerDetector.h"
#include "platform/DebugOutput.h"
#include "protocol/up/PushFile.h"
#include "protocol/up/SendFreUFile.h"
#include "session/BusinessAgent.h"
#include "session/JpegSize.h"
#include "session/OutboundText.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {
namespace {

constexpr int64_t kMiB = 1048576;
// The largest preview of a capture in the chat, each side on its own.
constexpr int kPreviewSide = 380;

// Whether the regular file at `path` is larger than the limit; false when it cannot be
// looked at (the command's own open reports that).
bool OverLimit(const std::string& path, int32_t limitMiB) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return static_cast<int64_t>(st.st_size) > static_cast<int64_t>(limitMiB) * kMiB;
}

}  // namespace

void BusinessAgent::SendPushFile(const std::string& receiverId, int32_t receiverType,
                                 const std::string& path, int32_t act, int flag, int32_t limitMiB,
                                 bool toOperator) {
    OutboundScope scope(*this);
    Visitor* visitor = toOperator ? nullptr : curVisitor_;
    Operator* op = toOperator ? FindOperator(receiverId) : nullptr;
    std::shared_ptr<Visitor> keepVisitor = visitor ? visitor->shared_from_this() : nullptr;
    std::shared_ptr<Operator> keepOperator = op ? op->shared_from_this() : nullptr;
    auto operatorLine = [this, op](const std::string& html) {
        OperatorChattingActivity::OperatorChattingItem item;
        item.Kind = 1;
        item.From = ownOperator_;
        item.To = op->weak_from_this();
        item.Text = html;
        OperatorChat->Items.push_back(std::move(item));
        events_.OperatorChatChanged.Raise();
    };
    // A file over the limit is refused before it is opened: even one too large to push at
    // all gets the refusal line.
    if (OverLimit(path, limitMiB)) {
        if (toOperator) {
            operatorLine(OutboundText::FileTooLargeLine(limitMiB));
        } else {
            AddOwnLine(visitor, OutboundText::FileTooLargeLine(limitMiB), false);
            events_.CurChatChanged.Raise();
        }
        return;
    }
    // Throws PushFileError when the file cannot be pushed; nothing is sent then.
    auto command = std::make_unique<PushFile>(receiverId, receiverType, path, act, flag);
    std::string serverUrl;
    if (toOperator) {
        serverUrl = TFastServerDetector::GetInstance().GetFastUrl();
    } else {
        serverUrl = visitor->ServerUrl;
    }
    command->SetServerUrl(serverUrl);
    events_.UpCommandQueued.Raise(command.get());
    if (toOperator)
        PostToMain(std::move(command));
    else
        PostToServer(serverUrl, std::move(command));
    if (toOperator) {
        operatorLine(OutboundText::FileSendingLine(path));
    } else {
        AddOwnLine(visitor, OutboundText::FileSendingLine(path), false);
        events_.CurChatChanged.Raise();
    }
}

void BusinessAgent::ActionPushFile(const std::string& path, int32_t limitMiB, int flag) {
    if (flag == 0) {
        Visitor* visitor = CurrentChatVisitor();
        if (!visitor) return;
        SendPushFile(visitor->ID, 2, path, 0, 0, limitMiB, false);
        return;
    }
    if (flag != 1) return;
    // An upload to the company's shared files: through the current visitor's server, or
    // the main server while no visitor is current. No line, no event: the manager waits
    // for the result.
    OutboundScope scope(*this);
    auto command = std::make_unique<PushFile>(ownOperator_->OperatorID, 2, path, 0, 1);
    if (curVisitor_) {
        const std::string serverUrl = curVisitor_->ServerUrl;
        command->SetServerUrl(serverUrl);
        PostToServer(serverUrl, std::move(command));
    } else {
        AgentChannel* main = GetMainChannel();
        command->SetServerUrl(main ? main->GetBaseUrl() : std::string());
        PostToMain(std::move(command));
    }
}

void BusinessAgent::ActionPushFileToOperator(const std::string& operatorId, const std::string& path,
                                             int flag, int32_t limitMiB) {
    Operator* op = FindOperator(operatorId);
    if (!op) return;
    SendPushFile(operatorId, op->Role, path, 0, flag, limitMiB, true);
}

void BusinessAgent::ActionPushScreenCapture(const std::string& path) {
    Visitor* visitor = CurrentChatVisitor();
    if (!visitor) return;
    OutboundScope scope(*this);
    std::shared_ptr<Visitor> keep = visitor->shared_from_this();
    auto command = std::make_unique<PushFile>(visitor->ID, 2, path, 1, 0);
    const std::string serverUrl = visitor->ServerUrl;
    const std::string fileName = command->GetFileName();
    command->SetServerUrl(serverUrl);
    events_.UpCommandQueued.Raise(command.get());
    Platform::DebugOutput("正在给访客:" + visitor->ID + "传送截屏图片");
    PostToServer(serverUrl, std::move(command));
    std::optional<JpegSize> size = ReadJpegSize(path);
    if (!size) {
        Log().Warn("BusinessAgent::ActionPushScreenCapture",
                   "the capture is no JPEG picture, shown without preview: " + path);
        size = JpegSize{0, 0};
    }
    // Each side is capped on its own; the preview does not keep the proportions.
    const JpegSize shown{std::min(size->width, kPreviewSide), std::min(size->height, kPreviewSide)};
    AddOwnLine(visitor, OutboundText::CaptureSendingLine(path, fileName, shown.width, shown.height),
               false);
    events_.CurChatChanged.Raise();
}

void BusinessAgent::ActionSendFreUFile(const std::string& targetId, const std::string& targetKind,
                                       const std::string& fileId, const std::string& fileName,
                                       int32_t fileSize, const std::string& serverUrl) {
    OutboundScope scope(*this);
    auto command =
        std::make_unique<SendFreUFile>(targetKind, targetId, fileId, fileName, fileSize, "");
    command->SetServerUrl(serverUrl);
    PostToServer(serverUrl, std::move(command));
}

}  // namespace Kestrum::Velquin
