#pragma once
#include <memory>
#include <string>

#include "net/UpdateCheck.h"

namespace Kestrum::Velquin {

// The start-up update check: two checks of the update control file whose address is the
// [Server] key UpdateUrl, through the effective proxy. The first check is silent; only
// when it finds a newer version is the second asked, whose version type
// ("newversiontype") is put to the operator. When both say yes the update runs instead
// of the program: the download page opens in the browser and the program ends. No code
// is downloaded or run.
class TWebUpdateModule {
public:
    static constexpr const char* kCaption = "Tarvo在线客服平台通知";
    static constexpr const char* kDownloadPage = "/product_download.htm";

    // DataModuleCreate: both checks take the update address and the effective proxy.
    TWebUpdateModule();

    // The entry's use: the first check, then the second, then the update. True when the
    // update ran (the program then ends), false for the normal start.
    bool Run();

    // The custom validation of the second check for one control-file entry: a message
    // other than "newversiontype" leaves `allow` as it is; for that message the version
    // type in `parameter` picks the prompt and the decision.
    void WebUpdate2CustomValidate(const std::string& message, bool& allow,
                                  const std::string& parameter);

    // The update itself: opens the download page (the control file's address, or the web
    // site's product download page); shows "无法打开指定的页面！" when that fails.
    void RunWizard();

    UpdateCheck& WebUpdate1() { return *webUpdate1_; }
    UpdateCheck& WebUpdate2() { return *webUpdate2_; }

private:
    std::unique_ptr<UpdateCheck> webUpdate1_;
    std::unique_ptr<UpdateCheck> webUpdate2_;
};

}  // namespace Kestrum::Velquin
