/*
 * Builds the query for sending a frequently used file already on the server; receiver, file ID,
 * name and size all go in the query.
 */
#include "protocol/up/SendFreUFile.h"

#include <utility>

#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

SendFreUFile::SendFreUFile(std::string receiverType, std::string receiverID, std::string fileID,
                           std::string fileName, int32_t fileSize, std::string rid)
    : LMUpMessage(kCode),
      receiverType_(std::move(receiverType)),
      receiverID_(std::move(receiverID)),
      fileID_(std::move(fileID)),
      fileName_(std::move(fileName)),
      fileSize_(fileSize) {
    // Stored through the base class so GetUrl reads it back with GetRid; the default empty rid is
    // written as "rid=".
    SetRid(std::move(rid));
}

std::string SendFreUFile::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode)
        .AsIs("pid", receiverID_)
        .AsIs("ptp", receiverType_)
        .AsIs("fid", fileID_)
        .Utf8("fna", fileName_)
        .Decimal("fsz", fileSize_)
        .AsIs("rid", GetRid())
        .Str();
}

}  // namespace Kestrum::Velquin
