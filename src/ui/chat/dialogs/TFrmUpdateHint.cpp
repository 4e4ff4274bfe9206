#include "ui/chat/dialogs/TFrmUpdateHint.h"

#include <QCheckBox>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

namespace Kestrum::Velquin {
namespace {

constexpr int kWidth = 438;
constexpr int kHeight = 310;

QString U(const char* text) {
    return QString::fromUtf8(text);
}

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
    picture_->setGeometry(0, 0, kWidth, 56);
    picture_->setPixmap(Banner(kWidth, 56));
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo1"));
    memo_->setReadOnly(true);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette pal = memo_->palette();
    pal.setColor(QPalette::Base, Qt::white);
    memo_->setPalette(pal);
    memo_->setGeometry(10, 62, kWidth - 20, kHeight - 62 - 44);
    hint_ = new QLabel(U("通知已写入客服对话内容框,可以到客服对话面板查看"), this);
    hint_->setTextFormat(Qt::PlainText);
    hint_->setGeometry(10, kHeight - 36, 300, 16);
    checkBox_ = new QCheckBox(U("下次登录不再显示此信息"), this);
    checkBox_->setGeometry(10, kHeight - 20, 250, 18);
    close_ = new QPushButton(U("关闭"), this);
    close_->setGeometry(kWidth - 86, kHeight - 34, 76, 26);
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, [this] { accept(); });
    setFixedSize(kWidth, kHeight);
}

void TFrmUpdateHint::Prepare(const QString& text) {
    memo_->setPlainText(text);
    setWindowTitle(U("Tarvo在线客服平台通知消息"));
    picture_->hide();
    checkBox_->hide();
    memo_->setGeometry(10, 20, kWidth - 20, kHeight - 20 - 44);
    setFixedSize(kWidth, kHeight);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void TFrmUpdateHint::ShowNotice(const QString& text) {
    Prepare(text);
    exec();
}

void TFrmUpdateHint::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    raise();
}

}  // namespace Kestrum::Velquin
