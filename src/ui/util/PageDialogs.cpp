#include "ui/util/PageDialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <algorithm>
#include <utility>

namespace Kestrum::Velquin {
namespace {

// A page's text is shown up to this length: a text of megabytes would take the box's
// layout minutes.
constexpr qsizetype kMaxShownText = 8192;

QString Shown(const QString& text) {
    return text.size() <= kMaxShownText ? text : text.left(kMaxShownText) + QChar(0x2026);
}

// The folder of what was last chosen in a file chooser of any page in this run; empty
// before the first.
QString& LastChosenFolder() {
    static QString folder;
    return folder;
}

// The name filters of a file chooser for the types a page accepts (".png", "image/*",
// "text/plain"), with "all files" last; none when the page names no type.
QStringList NameFilters(const QStringList& accepted) {
    QStringList patterns;
    const QMimeDatabase types;
    for (const QString& entry : accepted) {
        if (entry.startsWith(QLatin1Char('.'))) {
            patterns << QLatin1Char('*') + entry;
        } else if (entry.endsWith(QLatin1String("/*"))) {
            const QString group = entry.chopped(1);
            for (const QMimeType& type : types.allMimeTypes())
                if (type.name().startsWith(group)) patterns << type.globPatterns();
        } else {
            patterns << types.mimeTypeForName(entry).globPatterns();
        }
    }
    patterns.removeDuplicates();
    if (patterns.isEmpty()) return {};
    return {QStringLiteral("接受的文件 (%1)").arg(patterns.join(QLatin1Char(' '))),
            QStringLiteral("所有文件 (*)")};
}

// The box's text: plain, read-only and selectable, wrapped at spaces or, where a word is
// wider than the box (an address, a token), anywhere. It asks for the width and height its
// text needs, up to a third of the screen's width and half its height; a longer text
// scrolls inside it, so the box stays within the screen.
class BoxText : public QPlainTextEdit {
public:
    BoxText(const QString& text, const QRect& screen, QWidget* parent)
        : QPlainTextEdit(parent) {
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFrameShape(QFrame::NoFrame);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QPalette colours = palette();
        colours.setColor(QPalette::Base, colours.color(QPalette::Window));
        setPalette(colours);
        setPlainText(text);
        // The same text laid out as the box will lay it out, at the width it gets.
        QTextDocument probe;
        probe.setDefaultFont(font());
        probe.setDocumentMargin(document()->documentMargin());
        QTextOption wrap = probe.defaultTextOption();
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        probe.setDefaultTextOption(wrap);
        probe.setPlainText(text);
        const int widest = std::max(kLeastWidth, screen.width() / 3);
        probe.setTextWidth(widest);
        const int slack = 2 * frameWidth() + 2;
        const int width = std::clamp(static_cast<int>(probe.idealWidth()) + slack, kLeastWidth,
                                     widest + slack);
        probe.setTextWidth(width - slack);
        hint_ = QSize(width, std::min(static_cast<int>(probe.size().height()) + slack,
                                      screen.height() / 2));
        // A short text takes no more room than its lines (a scroll area asks for more).
        least_ = QSize(kLeastWidth / 2,
                       std::min(hint_.height(), 3 * fontMetrics().lineSpacing() + slack));
    }

    QSize sizeHint() const override { return hint_; }
    QSize minimumSizeHint() const override { return least_; }

private:
    static constexpr int kLeastWidth = 360;
    QSize hint_;
    QSize least_;
};

}  // namespace

PageDialogs::PageDialogs(QWebEnginePage& page) : page_(page) {
    // The engine asks a page whether it may be left before it asks the page to accept the
    // navigation of its main frame. The request the page accepts after NavigationComing is
    // that of the operator's or the console's navigation: its leave question has passed.
    // (The load start would not do: a navigation that begins while the page still loads
    // starts no load of its own.) While that navigation is on its way the engine drops the
    // page's own navigations without asking (a server's redirect of it asks again); only one
    // the operator starts in the page reaches it. So any other request of the main frame
    // means the console's navigation has ended, and it is the page's own, also one the engine
    // calls a redirect: the page's `location.reload()` and what it starts while it loads are
    // "client redirects" to the engine. The page announces each of those itself ("own",
    // DocumentCame), and a server's redirect it never announces. A step of the console's
    // "后退" or "前进" that moves a frame only sends the frame's request, and no document of the
    // main frame comes of it.
    requested_ = QObject::connect(
        &page_, &QWebEnginePage::navigationRequested, &page_,
        [this](QWebEngineNavigationRequest& request) {
            if (!request.isMainFrame()) {
                if (coming_ && step_ &&
                    request.navigationType() ==
                        QWebEngineNavigationRequest::BackForwardNavigation) {
                    coming_ = false;
                    leave_ = false;
                }
                return;
            }
            leave_ = false;
            if (std::exchange(coming_, false)) {
                ours_ = true;
                armed_ = false;
                own_.clear();
                // Load ends the engine reported before this request are not its end.
                QMetaObject::invokeMethod(
                    &page_,
                    [this, navigation = ++navigations_] {
                        if (navigation == navigations_) armed_ = true;
                    },
                    Qt::QueuedConnection);
            } else if (ours_ && (request.navigationType() !=
                                     QWebEngineNavigationRequest::RedirectNavigation ||
                                 own_.contains(request.url().adjusted(QUrl::RemoveFragment)))) {
                ours_ = false;
            }
        });
    // The console's navigation keeps the page loading until it ends, with a document or
    // without one (a "204 No Content" answer, a download, a failure before any document): the
    // end of the page's loading after its request is its end too, also when the page was
    // still loading when it began. Its document, if any, has said so before (DocumentCame).
    loading_ = QObject::connect(
        &page_, &QWebEnginePage::loadingChanged, &page_, [this](const QWebEngineLoadingInfo& info) {
            if (ours_ && armed_ && info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                ours_ = false;
        });
    // The leaving page lives on until the new one takes over, and the engine gives no sign
    // of that moment but the new document itself: each new document of the main frame says
    // so, from a world of its own, which the page's scripts can neither see nor speak for,
    // with a mark that is this page's alone. It says whether it came from a server ("loaded":
    // its navigation has a response) or the page made it in place ("made": a "javascript:"
    // address in the main frame gives its text as a new document without a request, and that
    // document's scripts may run before it can say so). A document loaded says so before any
    // script of its own runs. A step of the history within the document (the operator's
    // "后退" onto an entry the page pushed, or a "#" link) brings no document and sends no
    // request: the document says "step", for the engine's own history events only (a page
    // may send itself one). And it names each navigation the page starts itself ("own"): the
    // engine tells the document of those, and of none of the console's.
    const quint64 random[2] = {QRandomGenerator::system()->generate64(),
                               QRandomGenerator::system()->generate64()};
    mark_ = QStringLiteral("velquin-document ") +
            QString::fromLatin1(
                QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex());
    QWebEngineScript announce;
    announce.setName(QStringLiteral("velquin-document"));
    announce.setInjectionPoint(QWebEngineScript::DocumentCreation);
    announce.setWorldId(QWebEngineScript::ApplicationWorld);
    announce.setRunsOnSubFrames(false);
    announce.setSourceCode(
        QStringLiteral(
            "(function() {"
            "  var mark = '%1', entry = performance.getEntriesByType('navigation')[0];"
            "  var loaded = entry && entry.responseStart > 0;"
            "  console.log(mark + (loaded ? ' loaded' : ' made'));"
            "  window.addEventListener('popstate', function(event) {"
            "    if (event.isTrusted) console.log(mark + ' step');"
            "  });"
            "  if (window.navigation) navigation.addEventListener('navigate', function(event) {"
            "    if (event.isTrusted) console.log(mark + ' own ' + event.destination.url);"
            "  });"
            "})();")
            .arg(mark_));
    page_.scripts().insert(announce);
}

PageDialogs::~PageDialogs() {
    QObject::disconnect(requested_);
    QObject::disconnect(loading_);
}

bool PageDialogs::DocumentCame(const QString& message) {
    if (!message.startsWith(mark_) || message.size() <= mark_.size() ||
        message.at(mark_.size()) != QLatin1Char(' '))
        return false;
    const QStringView what = QStringView(message).mid(mark_.size() + 1);
    if (what == QLatin1String("loaded")) {
        // The page of the operator's or the console's navigation has taken over: it shows its
        // boxes, and offers the stop from its own second. A page that came of the page's own
        // navigation keeps the stop.
        if (std::exchange(ours_, false)) {
            stopped_ = false;
            shown_ = false;
        }
    } else if (what == QLatin1String("step") && coming_ && step_) {
        // The console's "后退" or "前进" stayed within the document: no request comes of it.
        // (A step while any other navigation of the console is coming is the page's own.)
        coming_ = false;
        leave_ = false;
    } else if (what.startsWith(QLatin1String("own ")) && ours_) {
        // A navigation the page starts: should it reach the engine, the console's has ended.
        // A few are kept: one the engine drops makes no request.
        constexpr qsizetype kKeptOwn = 16;
        if (own_.size() == kKeptOwn) own_.removeFirst();
        own_.append(QUrl(what.mid(4).toString()).adjusted(QUrl::RemoveFragment));
    }
    // A document the page made keeps the stop, and the console's navigation goes on.
    return true;
}

void PageDialogs::NavigationComing(bool historyStep) {
    leave_ = true;
    coming_ = true;
    step_ = historyStep;
}

void PageDialogs::NavigationDropped() {
    leave_ = false;
    coming_ = false;
}

bool PageDialogs::IsLeaveQuestion(const QString& text) {
    // The engine asks whether to leave a page that wants to stay with its own English text.
    return text == QCoreApplication::translate("QWebEnginePage",
                                               "Are you sure you want to leave this page? "
                                               "Changes that you made may not be saved.");
}

bool PageDialogs::LeaveForNavigation(const QString& text) {
    return IsLeaveQuestion(text) && std::exchange(leave_, false);
}

QString PageDialogs::LeavePageText() {
    return QStringLiteral("确定要离开此网页吗？您所做的更改可能不会保存。");
}

QString PageDialogs::StopText() {
    return QStringLiteral("禁止此页再显示对话框(&P)");
}

QString PageDialogs::Title(const QUrl& origin) {
    const QString host = origin.host(QUrl::FullyEncoded);
    return host.isEmpty() ? QStringLiteral("网页消息") : QStringLiteral("网页消息 - ") + host;
}

void PageDialogs::Alert(const QUrl& origin, const QString& text) {
    Ask(Kind::kAlert, origin, text, nullptr);
}

bool PageDialogs::Confirm(const QUrl& origin, const QString& text) {
    const bool leaving = IsLeaveQuestion(text);
    const bool navigating = LeaveForNavigation(text);
    // A stopped page is left when the operator or the console navigates it: it must not
    // keep its tab by staying. Its own navigations, as its own questions, get "cancel".
    if (stopped_) return navigating;
    const bool leave = Ask(Kind::kConfirm, origin, leaving ? LeavePageText() : text, nullptr);
    // The operator kept the page: the navigation does not come.
    if (navigating && !leave) coming_ = false;
    return leave;
}

bool PageDialogs::Prompt(const QUrl& origin, const QString& text, const QString& value,
                         QString* result) {
    QString answer = value;
    if (!Ask(Kind::kPrompt, origin, text, &answer)) return false;
    if (result) *result = answer;
    return true;
}

bool PageDialogs::Ask(Kind kind, const QUrl& origin, const QString& text, QString* value) {
    if (stopped_) return false;
    const bool offerStop = shown_;
    shown_ = true;

    auto* box = new QDialog(QWebEngineView::forPage(&page_));
    box->setWindowTitle(Title(origin));
    box->setAccessibleName(box->windowTitle());
    auto* layout = new QVBoxLayout(box);
    const QString shown = Shown(text);
    auto* message = new BoxText(shown, box->screen()->availableGeometry(), box);
    message->setAccessibleName(QStringLiteral("网页消息"));
    box->setAccessibleDescription(shown);
    layout->addWidget(message);
    QLineEdit* edit = nullptr;
    if (kind == Kind::kPrompt) {
        edit = new QLineEdit(value ? *value : QString(), box);
        edit->setAccessibleName(QStringLiteral("输入"));
        layout->addWidget(edit);
    }
    QCheckBox* stop = nullptr;
    if (offerStop) {
        stop = new QCheckBox(StopText(), box);
        stop->setAccessibleName(QStringLiteral("禁止此页再显示对话框"));
        layout->addWidget(stop);
    }
    auto* buttons = new QDialogButtonBox(box);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    if (kind != Kind::kAlert)
        buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, box, &QDialog::reject);
    layout->addWidget(buttons);
    if (edit) edit->setFocus();
    else ok->setFocus();

    const QPointer<QDialog> guard = box;
    const QPointer<QCheckBox> stopGuard = stop;
    const bool accepted = RunDetached(box) == QDialog::Accepted && guard;
    if (stopGuard && stopGuard->isChecked()) stopped_ = true;
    if (accepted && edit && value) *value = edit->text();
    delete guard.data();
    return accepted;
}

QStringList PageDialogs::ChooseFiles(QWebEnginePage::FileSelectionMode mode,
                                     const QStringList& oldFiles,
                                     const QStringList& acceptedMimeTypes) {
    auto* chooser = new QFileDialog(QWebEngineView::forPage(&page_));
    // Qt's own chooser: a desktop's chooser would run a loop of its own that a deleted
    // parent cannot end.
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    switch (mode) {
        case QWebEnginePage::FileSelectOpenMultiple:
            chooser->setFileMode(QFileDialog::ExistingFiles);
            chooser->setWindowTitle(QStringLiteral("选择文件"));
            break;
        case QWebEnginePage::FileSelectUploadFolder:
            chooser->setFileMode(QFileDialog::Directory);
            chooser->setOption(QFileDialog::ShowDirsOnly);
            chooser->setWindowTitle(QStringLiteral("选择文件夹"));
            break;
        case QWebEnginePage::FileSelectSave:
            chooser->setFileMode(QFileDialog::AnyFile);
            chooser->setAcceptMode(QFileDialog::AcceptSave);
            chooser->setWindowTitle(QStringLiteral("保存文件"));
            break;
        case QWebEnginePage::FileSelectOpen:
        default:
            chooser->setFileMode(QFileDialog::ExistingFile);
            chooser->setWindowTitle(QStringLiteral("选择文件"));
            break;
    }
    chooser->setAccessibleName(chooser->windowTitle());
    const QStringList filters = NameFilters(acceptedMimeTypes);
    if (!filters.isEmpty()) chooser->setNameFilters(filters);
    // The page's own path only suggests a name: the folder is the operator's.
    QString& lastFolder = LastChosenFolder();
    chooser->setDirectory(QFileInfo(lastFolder).isDir() ? lastFolder : QDir::homePath());
    if (!oldFiles.isEmpty()) chooser->selectFile(QFileInfo(oldFiles.first()).fileName());

    const QPointer<QFileDialog> guard = chooser;
    const bool accepted = RunDetached(chooser) == QDialog::Accepted && guard;
    const QStringList files = accepted ? guard->selectedFiles() : QStringList();
    // The folder of what was chosen, also when the operator typed or pasted a path that
    // leads out of the folder shown.
    if (!files.isEmpty()) lastFolder = QFileInfo(files.first()).absolutePath();
    delete guard.data();
    return files;
}

int PageDialogs::RunDetached(QDialog* box) {
    QObject* const owner = page_.parent();
    const QPointer<QObject> ownerGuard = owner;
    const QPointer<QDialog> guard = box;
    page_.setParent(nullptr);
    box->setWindowModality(Qt::ApplicationModal);
    const int answer = box->exec();
    if (owner && !ownerGuard) {
        // The page's owner went while the box ran: the engine's call still uses the page,
        // so it goes once that call has returned.
        page_.deleteLater();
    } else if (owner) {
        page_.setParent(owner);
    }
    return guard ? answer : QDialog::Rejected;
}

}  // namespace Kestrum::Velquin
