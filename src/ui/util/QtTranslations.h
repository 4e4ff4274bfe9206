#pragma once

class QCoreApplication;
class QTranslator;

namespace Kestrum::Velquin {

// Installs Qt's own translations for the console's language (simplified Chinese) from
// Qt's translations folder, so standard buttons and dialogs read "确定", "取消" and the
// like. The translator is owned by `app`. Null when the translations are not installed
// (the texts stay English).
QTranslator* InstallQtTranslations(QCoreApplication& app);

}  // namespace Kestrum::Velquin
