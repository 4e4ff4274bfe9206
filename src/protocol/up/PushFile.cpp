/*
 * Checks and opens the file when the command is built, keeping its size and name, then writes them
 * with the receiver and flags into a query without servlet; the request body is the raw file
 * bytes. Any failed check throws PushFileError from the constructor, so no command is made around
 * a file that failed.
 */
#include "protocol/up/PushFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <utility>

#include "protocol/up/UpQuery.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {

void PushFile::FileCloser::operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
}

PushFile::PushFile(std::string receiverID, int32_t receiverType, std::string filePath, int32_t act,
                   int32_t isFreUFile)
    : LMUpMessage(kCode),
      receiverID_(std::move(receiverID)),
      receiverType_(receiverType),
      filePath_(std::move(filePath)),
      act_(act),
      isFreUFile_(isFreUFile) {
    // Only a regular file is opened: opening a FIFO would block, and a folder has no bytes.
    std::error_code ec;
    // The error_code overload makes a missing path or a permission failure return false here
    // instead of throwing filesystem_error.
    if (!std::filesystem::is_regular_file(filePath_, ec)) {
        throw PushFileError("cannot open the file to push (missing or not a file): " + filePath_);
    }
    file_.reset(std::fopen(filePath_.c_str(), "rbe"));
    if (!file_) throw PushFileError("cannot open the file to push: " + filePath_);
    struct stat st {};
    // Checked again on the opened descriptor, since the path could have been replaced between the
    // check above and fopen.
    if (fstat(fileno(file_.get()), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw PushFileError("cannot open the file to push (not a file): " + filePath_);
    }
    // kMaxFileSize is INT32_MAX, so a file of 2147483648 bytes fails here and the cast below
    // cannot overflow.
    if (st.st_size > kMaxFileSize) {
        throw PushFileError("the file to push is 2 GiB or larger: " + filePath_);
    }
    fileSize_ = static_cast<int32_t>(st.st_size);
    // For "/tmp/a/shot.png" this gives "shot.png".
    fileName_ = std::filesystem::path(filePath_).filename().string();
}

std::string PushFile::GetUrl() const {
    return UpQuery::WithoutServlet(kCode)
        .AsIs("pid", receiverID_)
        .Decimal("ptp", receiverType_)
        .Utf8("fna", fileName_)
        .Decimal("fsz", fileSize_)
        .Decimal("act", act_)
        .AsIs("rid", GetRid())
        .Decimal("isFreUFile", isFreUFile_)
        .AsIs("jsessionid", jsessionid_)
        .Str();
}

UpForm PushFile::GetForm() const {
    return {UpMethod::RawPost, {}};
}

}  // namespace Kestrum::Velquin
