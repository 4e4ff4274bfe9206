#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "protocol/up/LMUpMessage.h"
#include "protocol/up/PushFileError.h"

namespace Kestrum::Velquin {

// Pushes a file (or a screen capture) into a chat; the file pusher sends the file's bytes as
// the raw body of a POST to the server URL + "/OperatorServer?" + GetUrl(). The constructor
// opens the file for reading and the command keeps it open until it is destroyed, so the
// size sent is the size at construction. The pusher fills the rid before the request.
class PushFile : public LMUpMessage {
public:
    static constexpr int32_t kCode = 331;
    // The largest file whose size fits the request's signed 32-bit size.
    static constexpr int64_t kMaxFileSize = INT32_MAX;

    // receiverType: 2 for a visitor, the receiving operator's role for an operator;
    // act: 1 for a screen capture, 0 for a file; isFreUFile: 1 for the upload of a
    // frequently used file. Throws PushFileError when the file cannot be pushed.
    PushFile(std::string receiverID, int32_t receiverType, std::string filePath, int32_t act,
             int32_t isFreUFile);

    // "cmd=331&pid=...": without servlet and "?", which the pusher writes itself.
    std::string GetUrl() const override;
    UpForm GetForm() const override;

    const std::string& GetReceiverID() const { return receiverID_; }
    int32_t GetReceiverType() const { return receiverType_; }
    const std::string& GetFilePath() const { return filePath_; }
    int32_t GetAct() const { return act_; }
    int32_t GetIsFreUFile() const { return isFreUFile_; }
    // The last component of the path.
    const std::string& GetFileName() const { return fileName_; }
    int32_t GetFileSize() const { return fileSize_; }
    const std::string& GetJsessionid() const { return jsessionid_; }

    // The open file, positioned at its start after construction; owned by the command.
    std::FILE* GetFile() const { return file_.get(); }

private:
    struct FileCloser {
        void operator()(std::FILE* f) const;
    };

    std::string receiverID_;
    int32_t receiverType_ = 0;
    std::string filePath_;
    int32_t act_ = 0;
    int32_t isFreUFile_ = 0;
    std::string fileName_;
    int32_t fileSize_ = 0;
    std::string jsessionid_;
    std::unique_ptr<std::FILE, FileCloser> file_;
};

}  // namespace Kestrum::Velquin
