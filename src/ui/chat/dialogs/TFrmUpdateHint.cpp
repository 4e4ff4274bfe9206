/*
 * Shows the server's update or notice text in a fixed-size modal window. The constructor builds a
 * gradient banner, a read-only memo, a hint line, a "don't show again" box and a close button,
 * then Arrange sizes them for the update layout. Prepare switches to the notice layout: it hides
 * the banner and the box, arranges again with the memo near the top, and sets stay-on-top.
 * ShowNotice combines Prepare with exec, and showEvent raises the window each time it appears.
 */
#include "ui/chat/dialogs/TFrmUpdateHint.h"

#include <QCheckBox>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

#include "ui/widgets/FormUi.h"

namespace Kestrum::Velquin {
namespace {

constexpr int kWidth = 438;
constexpr int kHeight = 310;
constexpr int kBanner = 56;
constexpr int kMemoTop = kBanner + 6;  // below the banner
constexpr int kNoticeMemoTop = 20;     // a notice has no banner

using FormUi::U;

// The gradient runs left to right across the whole width, so Arrange repaints the banner for each
// width it chooses.
QPixmap Banner(int width, int height) {
    QPixmap pixmap(width, height);
    QPainter p(&pixmap);
    QLinearGradient g(0, 0, width, 0);
    g.setColorAt(0, QColor(47, 111, 183));
    g.setColorAt(1, QColor(120, 170, 225));
    p.fillRect(pixmap.rect(), g);
    return pixmap;
}

}  // namespace

TFrmUpdateHint::TFrmUpdateHint(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
    setWindowTitle(U("Tarvo在线客服平台系统更新消息"));
    setModal(true);
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("Image1"));
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo1"));
    memo_->setReadOnly(true);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette pal = memo_->palette();
    pal.setColor(QPalette::Base, Qt::white);
    memo_->setPalette(pal);
    hint_ = new QLabel(U("通知已写入客服对话内容框,可以到客服对话面板查看"), this);
    hint_->setTextFormat(Qt::PlainText);
    checkBox_ = new QCheckBox(U("下次登录不再显示此信息"), this);
    close_ = new QPushButton(U("关闭"), this);
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, [this] { accept(); });
    Arrange(kMemoTop);
}

void TFrmUpdateHint::Prepare(const QString& text) {
    memo_->setPlainText(text);
    setWindowTitle(U("Tarvo在线客服平台通知消息"));
    picture_->hide();
    checkBox_->hide();
    Arrange(kNoticeMemoTop);
    // This runs before exec, while the window is hidden. Changing window flags on a shown window
    // would hide it.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void TFrmUpdateHint::Arrange(int memoTop) {
    // The usual size holds the usual texts; a text the desktop's font makes larger widens
    // the window, and the lines below the memo take their height from the memo.
    const QSize hint = hint_->sizeHint().expandedTo(QSize(300, 16));
    const QSize check = checkBox_->sizeHint().expandedTo(QSize(250, 18));
    const QSize close = close_->sizeHint().expandedTo(QSize(76, 26));
    const int width =
        std::max({kWidth, 10 + std::max(hint.width(), check.width()) + 10 + close.width() + 10,
                  FormUi::TitleBarWidth(*this)});
    const int below =
        std::max({44, 8 + hint.height() + check.height() + 2, 10 + close.height() + 8});
    // With a line spacing of 16, 62 + 64 + 44 = 170 is below 310, so the memo gets 310 - 44 - 62 =
    // 204 pixels, or 246 in the notice layout.
    const int height = std::max(kHeight, memoTop + 4 * memo_->fontMetrics().lineSpacing() + below);
    picture_->setGeometry(0, 0, width, kBanner);
    picture_->setPixmap(Banner(width, kBanner));
    memo_->setGeometry(10, memoTop, width - 20, height - below - memoTop);
    hint_->setGeometry(10, height - below + 8, hint.width(), hint.height());
    // bottom() is y + height - 1, so the +1 puts the box directly under the hint.
    checkBox_->setGeometry(10, hint_->geometry().bottom() + 1, check.width(), check.height());
    close_->setGeometry(width - 10 - close.width(), height - 8 - close.height(), close.width(),
                        close.height());
    setFixedSize(width, height);
}

void TFrmUpdateHint::ShowNotice(const QString& text) {
    Prepare(text);
    exec();
}

void TFrmUpdateHint::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Raising on every show brings the window forward even when other windows lie above it.
    raise();
}

}  // namespace Kestrum::Velquin
