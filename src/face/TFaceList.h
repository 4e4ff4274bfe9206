#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "face/TFace.h"
#include "net/FileDownload.h"

namespace Kestrum::Velquin {

// Where the emoticon sets are read from and where missing pictures come from.
struct FaceLoadOptions {
    std::string programFolder;  // with a trailing "/"; "face/..." lies below it
    std::string pictureBase;    // server URL + "/chatClient/emotion/images/"
    Net::DownloadOptions download;
};

// The emoticon sets in load order: the default set "tarvo" first, then the sets of
// "face/emotion_other.xml". The loader thread appends complete sets only, under the list's
// lock; readers get shared, unchangeable sets, so a set stays valid while they hold it.
class TFaceList {
public:
    // The set of a name, compared with ASCII letters upper-cased; "" and "-1" mean "tarvo".
    // Null when no set has the name.
    std::shared_ptr<const TFace> GetFaceByPrplName(std::string_view name) const;
    // Every set, in order.
    std::vector<std::shared_ptr<const TFace>> Sets() const;
    size_t Count() const;

    // Publishes a complete set at the end of the list.
    void Append(std::shared_ptr<TFace> face);

    // Reads the default set from `file` (face/emotion.xml). Each child element of the root
    // that has a `name` is an emoticon with the code "/" + `title`; its last `normal` child
    // names its picture in the set folder, which is downloaded from the picture base when it
    // is missing. A picture name that is not a plain file name gives no picture. Returns
    // false when the file does not load or an emoticon lacks `title` (nothing appended).
    bool LoadVelquinFaceFormFile3(const std::string& file, const FaceLoadOptions& options);
    // Reads further sets from `file` (face/emotion_other.xml): each child element with a
    // `name` is a set with that name and the picture folder `folder`; its child elements
    // are emoticons (`name` the picture file, `flag`, `flag1`). Sets read before an error
    // stay; returns false on an error. A set whose folder leaves the program folder is
    // skipped.
    bool LoadOtherFaceFormFile(const std::string& file, const FaceLoadOptions& options);

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<const TFace>> faces_;
};

}  // namespace Kestrum::Velquin
