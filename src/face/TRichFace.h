#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "face/TFaceList.h"
#include "face/TFaceLoadThread.h"

namespace Kestrum::Velquin {

// The emoticon service: owns the emoticon sets and their loader, and turns face codes into
// image tags. The rich-edit half (pictures inside an input) lives with the chat pane.
class TRichFace {
public:
    // The process-wide service; the first call makes it and starts loading the sets from
    // the program folder, missing pictures from the current server.
    static TRichFace& GetInstance();

    // A service that starts loading at once (tests make their own).
    explicit TRichFace(FaceLoadOptions options);
    TRichFace(const TRichFace&) = delete;
    TRichFace& operator=(const TRichFace&) = delete;

    TFaceList& GetFaceList() { return faces_; }
    const TFaceList& GetFaceList() const { return faces_; }
    // Waits until the loader has ended.
    void WaitLoaded() { loader_->Join(); }

    // Replaces the face codes of the set `setName` in `text` by their image tags; nothing
    // when the set is not (yet) loaded.
    void FaceCodeToHtml(std::string& text, std::string_view setName) const;

private:
    TFaceList faces_;
    std::unique_ptr<TFaceLoadThread> loader_;
};

}  // namespace Kestrum::Velquin
