#include "ui/util/SplitterMemory.h"

#include <QSplitter>
#include <string>
#include <vector>

#include "config/ViewConfig.h"

namespace Kestrum::Velquin {

void RememberSplitter(QSplitter* splitter, const char* name, const QList<int>& defaults) {
    const std::vector<int> stored = AppConfig::ViewConfig::Instance().GetSplitterSizes(name);
    // A list of another length was left by another layout of the page: it does not fit.
    if (static_cast<qsizetype>(stored.size()) == splitter->count() && !stored.empty())
        splitter->setSizes(QList<int>(stored.begin(), stored.end()));
    else
        splitter->setSizes(defaults);
    QObject::connect(splitter, &QSplitter::splitterMoved, splitter,
                     [splitter, key = std::string(name)] {
                         const QList<int> sizes = splitter->sizes();
                         AppConfig::ViewConfig::Instance().SetSplitterSizes(
                             key, std::vector<int>(sizes.begin(), sizes.end()));
                     });
}

}  // namespace Kestrum::Velquin
