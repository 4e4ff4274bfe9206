#pragma once
#include <QList>

class QSplitter;

namespace Kestrum::Velquin {

// Gives `splitter` the place the operator left it in on this page (the view settings'
// sizes under `name`, one of ViewConfig::kSplitters) when they fit its parts, else
// `defaults`; from then on every move of the operator is remembered there, and written
// with the other view settings. The caller sets the stretch factors: they decide which
// part takes the room the window gains or loses.
void RememberSplitter(QSplitter* splitter, const char* name, const QList<int>& defaults);

}  // namespace Kestrum::Velquin
