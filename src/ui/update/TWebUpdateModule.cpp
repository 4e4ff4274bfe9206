/*
 * Decides whether to offer a newer program version and, on yes, opens the download page in a
 * browser. Two UpdateCheck objects share the update address, proxy and running version: the first
 * answers whether a new version exists, and the second runs the full check and supplies the
 * control file. Run checks Platform::QuitWasRequested after each step and drops out on it. Only
 * when the version-type validation allows does Run call RunWizard.
 */
#include "ui/update/TWebUpdateModule.h"

#include "config/ConfigModule.h"
#include "net/ProxySettings.h"
#include "platform/Dialogs.h"
#include "platform/QuitRequest.h"
#include "ui/util/WebPageOpener.h"
#include "util/Loger.h"
#include "util/SecretMask.h"

namespace Kestrum::Velquin {
namespace {

std::string RunningVersion() {
    auto& general = AppConfig::GeneralConfig::Instance();
    std::string version = general.GetFileVersion();
    // An empty file version falls back to the product version.
    return version.empty() ? general.GetProductVersion() : version;
}

}  // namespace

TWebUpdateModule::TWebUpdateModule() {
    const std::string url = AppConfig::ServerConfig::Instance().GetUpdateUrl();
    const Net::ProxySettings proxy = Net::CurrentProxySettings();
    const std::string version = RunningVersion();
    webUpdate1_ = std::make_unique<UpdateCheck>(url, proxy, version);
    webUpdate2_ = std::make_unique<UpdateCheck>(url, proxy, version);
}

bool TWebUpdateModule::Run() {
    // A request to end the program (a signal) that came during a check or the prompt
    // ends it without the update: the prompt's box was ended by it, not answered.
    if (!webUpdate1_->NewVersionAvailable() || Platform::QuitWasRequested()) return false;
    if (webUpdate2_->Check() != UpdateCheck::Result::NewVersion || Platform::QuitWasRequested())
        return false;
    // The control file carries the one custom validation entry, "newversiontype".
    bool allow = true;
    // allow starts true and is changed only when the message is a version-type one.
    WebUpdate2CustomValidate("newversiontype", allow, webUpdate2_->GetControlFile().newVersionType);
    if (!allow || Platform::QuitWasRequested()) return false;
    Log().Log(Loger::kStamp, "TWebUpdateModule",
              "update to version " + webUpdate2_->GetControlFile().version);
    RunWizard();
    return true;
}

void TWebUpdateModule::WebUpdate2CustomValidate(const std::string& message, bool& allow,
                                                const std::string& parameter) {
    if (!UpdateCheck::IsVersionTypeMessage(message)) return;
    const UpdateCheck::Prompt prompt = UpdateCheck::PromptFor(parameter);
    if (!prompt.show) {
        // No box: the prompt's own verdict stands.
        allow = prompt.allow;
        return;
    }
    const int answer = Platform::ShowMessageBox(prompt.text, kCaption, prompt.boxType, false);
    // An asking prompt allows only on Yes; otherwise the box is informational and the prompt's
    // verdict stands.
    allow = prompt.ask ? answer == Platform::Box::kIdYes : prompt.allow;
}

void TWebUpdateModule::RunWizard() {
    const std::string page = AppConfig::ServerConfig::Instance().GetWebSiteUrl() + kDownloadPage;
    if (!WebPageOpener::Open(page)) {
        // The address goes through MaskSecrets before it is logged.
        Log().Warn("TWebUpdateModule", "cannot open the download page " + MaskSecrets(page));
        Platform::ShowMessageBox("无法打开指定的页面！", kCaption,
                                 Platform::Box::kOk | Platform::Box::kIconInformation, false);
    }
}

}  // namespace Kestrum::Velquin
