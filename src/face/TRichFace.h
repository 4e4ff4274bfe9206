#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

    // One piece of an input's content in order: typed text, or an emoticon picture known
    // by its index in the set (face >= 0).
    struct InputPiece {
        std::string text;
        int face = -1;
    };
    // The input's text with every picture as its code in the set `setName` (TFace::CodeOf);
    // with the set not loaded, the pictures are left out and the typed text stays.
    std::string GetFaceCodeText(const std::vector<InputPiece>& pieces, std::string_view setName,
                                bool plain) const;

    // The face codes typed into a text that the input turns into pictures: only when the
    // text holds "/" and the set is loaded. The matches are found once (longest code first)
    // and come last to first, so replacing them in this order keeps the earlier positions
    // valid and every match is replaced exactly once.
    std::vector<TFace::CodeMatch> ReplaceTypedFaceCodes(std::string_view text,
                                                        std::string_view setName) const;

private:
    TFaceList faces_;
    std::unique_ptr<TFaceLoadThread> loader_;
};

}  // namespace Kestrum::Velquin
