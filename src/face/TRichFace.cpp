/*
 * Creates the process-wide emoticon service, with options taken from the program folder and the
 * server configuration. It answers face-code queries by looking up the named set in its list on
 * each call. Because the sets load on a thread, every query copes with a missing set by doing
 * nothing or leaving pictures out.
 */
#include "face/TRichFace.h"

#include <algorithm>

#include "config/ConfigModule.h"
#include "platform/ProgramFolder.h"

namespace Kestrum::Velquin {
namespace {

FaceLoadOptions DefaultOptions() {
    FaceLoadOptions options;
    options.programFolder = Platform::ProgramFolder();
    std::string server;
    // The server address is read only when the configuration is loaded, and any exception from it
    // is swallowed. That leaves pictureBase empty, so no download address is built.
    if (AppConfig::ConfigModule::IsLoaded()) {
        try {
            server = AppConfig::ServerConfig::Instance().GetCurrentUrl();
        } catch (...) {
        }
    }
    if (!server.empty()) options.pictureBase = server + "/chatClient/emotion/images/";
    return options;
}

}  // namespace

TRichFace& TRichFace::GetInstance() {
    static TRichFace instance(DefaultOptions());
    return instance;
}

TRichFace::TRichFace(FaceLoadOptions options)
    : loader_(std::make_unique<TFaceLoadThread>(faces_, std::move(options))) {}

void TRichFace::FaceCodeToHtml(std::string& text, std::string_view setName) const {
    if (auto face = faces_.GetFaceByPrplName(setName)) text = face->CodesToHtml(text);
}

std::string TRichFace::GetFaceCodeText(const std::vector<InputPiece>& pieces,
                                       std::string_view setName, bool plain) const {
    const std::shared_ptr<const TFace> face = faces_.GetFaceByPrplName(setName);
    std::string out;
    for (const InputPiece& piece : pieces) {
        if (piece.face < 0) {
            out += piece.text;
        } else if (face) {
            out += face->CodeOf(static_cast<size_t>(piece.face), plain);
        }
    }
    return out;
}

std::vector<TFace::CodeMatch> TRichFace::ReplaceTypedFaceCodes(std::string_view text,
                                                               std::string_view setName) const {
    // The default set's codes all begin with "/", as its loader builds them.
    if (text.find('/') == std::string_view::npos) return {};
    const std::shared_ptr<const TFace> face = faces_.GetFaceByPrplName(setName);
    if (!face) return {};
    std::vector<TFace::CodeMatch> matches = face->FindCodes(text);
    // Matches at offsets 0 and 5 come back as 5, then 0.
    std::reverse(matches.begin(), matches.end());
    return matches;
}

}  // namespace Kestrum::Velquin
