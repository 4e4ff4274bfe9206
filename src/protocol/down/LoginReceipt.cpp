/*
 * Fills a login receipt from its element: the numeric result, type and status, the text
 * attributes, the old flag, the server address, the permission list and the element's text.
 * Failures in the server address and in the permissions are logged and absorbed, so they never
 * abort the receipt.
 */
#include "protocol/down/LoginReceipt.h"

#include <exception>
#include <string_view>

#include "config/ServerConfig.h"
#include "platform/AsciiText.h"
#include "protocol/down/AttributeReader.h"
#include "protocol/down/XmlPayload.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {
void LoginReceipt::ContinueRestore(const DownElement& node) {
    AttributeReader reader(node, "LoginReceipt");
    rtp = reader.Int("rtp");
    ptp = reader.Int("ptp");
    sta = reader.Int("sta");
    rm = reader.Text("rm");
    oid = reader.Text("oid");
    impt = reader.Text("impt");
    old = reader.Flag("old");
    try {
        // Control characters at both ends are trimmed; a value of only controls falls back to the
        // built-in URL, just like a missing one.
        const std::string_view trimmed = Platform::TrimControls(reader.Raw("server"));
        server =
            trimmed.empty() ? AppConfig::ServerConfig::kBuiltInServerUrl : std::string(trimmed);
    } catch (const std::exception& e) {
        Log().Error("LoginReceipt::ContinueRestore", e.what());
        // On any error the built-in URL is used, so server is never left without a value.
        server = AppConfig::ServerConfig::kBuiltInServerUrl;
    }
    try {
        // A bad plg list is only logged; permissions keep whatever SetFromCodes left, and the
        // parse goes on to the text.
        permissions.SetFromCodes(reader.Raw("plg"));
    } catch (const std::exception& e) {
        Log().Error("LoginReceipt::ContinueRestore", e.what());
    }
    text = XmlPayload::ElementText(node);
}

}  // namespace Kestrum::Velquin
