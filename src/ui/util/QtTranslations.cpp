/*
 * Loads Qt's own simplified-Chinese base translations from Qt's translations folder and installs
 * them for the whole application.
 */
#include "ui/util/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace Kestrum::Velquin {

QTranslator* InstallQtTranslations(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // A failed load frees the translator at once, so no unused translator stays as a child of
        // the app.
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

}  // namespace Kestrum::Velquin
