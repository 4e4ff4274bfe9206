/*
 * Shows an HTML text in a web view through a page file. WriteHtmlFile passes the text through
 * ToUtf8, turns its line ends into CR LF, writes it to a ".tmp" file beside the target and renames
 * that file over the target. SetHtml calls it, logs any failure and keeps the view's page, and
 * otherwise loads the file by its absolute local-file URL.
 */
#include "ui/util/TCppWebBrowserHelper.h"

#include <QUrl>
#include <QWebEngineView>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "util/Loger.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {

bool TCppWebBrowserHelper::WriteHtmlFile(const std::string& path, std::string_view html,
                                         std::string& error) {
    const std::string utf8 = ToUtf8(html);
    std::string text;
    text.reserve(utf8.size() + utf8.size() / 16);
    for (size_t i = 0; i < utf8.size(); ++i) {
        // Adds a CR only before a LF that lacks one, so CR LF text is not doubled: "a\r\nb\nc"
        // becomes "a\r\nb\r\nc".
        if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r')) text.push_back('\r');
        text.push_back(utf8[i]);
    }

    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot create " + temp;
            return false;
        }
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        // Checked after close, so buffered data that failed to flush also counts as a failed
        // write.
        if (!out) {
            error = "cannot write " + temp;
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        error = "cannot replace " + path + ": " + ec.message();
        // The target keeps its old content; only the leftover temporary file is removed.
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

void TCppWebBrowserHelper::SetHtml(QWebEngineView* browser, const std::string& path,
                                   std::string_view html) {
    std::string error;
    if (!WriteHtmlFile(path, html, error)) {
        Log().Warn("TCppWebBrowserHelper::SetHtml", error);
        return;
    }
    // A file URL needs an absolute path: a relative one is taken where the file was written.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    const std::string shown = ec ? path : absolute.string();
    if (browser != nullptr) browser->setUrl(QUrl::fromLocalFile(QString::fromStdString(shown)));
}

}  // namespace Kestrum::Velquin
