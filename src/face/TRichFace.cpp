#include "face/TRichFace.h"

#include "config/ConfigModule.h"
#include "platform/ProgramFolder.h"

namespace Kestrum::Velquin {
namespace {

FaceLoadOptions DefaultOptions() {
    FaceLoadOptions options;
    options.programFolder = Platform::ProgramFolder();
    std::string server;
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

}  // namespace Kestrum::Velquin
