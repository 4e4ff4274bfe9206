#pragma once
#include <string>
#include <string_view>

class QWebEngineView;

namespace Kestrum::Velquin {

// Shows an HTML text in the embedded browser through a page file.
class TCppWebBrowserHelper {
public:
    // Writes the HTML as UTF-8 (no byte-order mark, line ends CR LF) to `path`, created
    // or replaced, and sends the browser to that file. When the file cannot be written,
    // the failure is logged (type 1, tag "TCppWebBrowserHelper::SetHtml") and the
    // browser keeps its page.
    static void SetHtml(QWebEngineView* browser, const std::string& path, std::string_view html);

    // The file step of SetHtml: written to a temporary file beside `path` and renamed,
    // so a failed write keeps the old page. Returns false with `error` set on failure.
    static bool WriteHtmlFile(const std::string& path, std::string_view html, std::string& error);
};

}  // namespace Kestrum::Velquin
