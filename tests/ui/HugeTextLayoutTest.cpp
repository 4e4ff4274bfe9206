// Outside text of a megabyte reaches widgets that lay it out on every repaint: each of them
// lays out a bounded prefix only.
#include <gtest/gtest.h>

#include <QLabel>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include "session/VisitorCells.h"
#include "ui/main/balloon/BalloonWindowBase.h"
#include "ui/main/visitors/VisitorGridDelegate.h"
#include "ui/util/NameText.h"

using namespace Kestrum::Velquin;

namespace {

// The delegate's option for a cell, as a paint or a size hint takes it.
class OpenDelegate : public VisitorGridDelegate {
public:
    using VisitorGridDelegate::initStyleOption;
    using VisitorGridDelegate::VisitorGridDelegate;
};

const QString kHuge(1 << 20, QChar(u'w'));

TEST(HugeTextLayout, PrefixNeverSplitsASurrogatePair) {
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
    struct Case {
        const char* name;
        QString text;
        int max;
        QString kept;
    };
    const Case cases[] = {
        {"short text stays whole", "abc", 5, "abc"},
        {"exactly the limit stays whole", "abcde", 5, "abcde"},
        {"cut at the limit", "abcdef", 5, "abcde"},
        {"a pair across the cut is left out", "abcd" + pair, 5, "abcd"},
        {"a pair before the cut stays", "abc" + pair + "x", 5, "abc" + pair},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LaidOutPrefix(c.text, c.max), c.kept);
    }
}

TEST(HugeTextLayout, GridCellLaysOutAPrefix) {
    QStandardItemModel model(1, kVisitorColumnCount);
    for (int column : {int(VisitorCol::Name), int(VisitorCol::EntryPage)})
        model.setData(model.index(0, column), kHuge);
    OpenDelegate delegate;
    for (int column : {int(VisitorCol::Name), int(VisitorCol::EntryPage)}) {
        SCOPED_TRACE(column);
        QStyleOptionViewItem option;
        delegate.initStyleOption(&option, model.index(0, column));
        EXPECT_EQ(option.text, kHuge.left(kMostCharsLaidOut));
    }
}

TEST(HugeTextLayout, BalloonLabelLaysOutAPrefix) {
    QLabel label;
    label.resize(200, 60);
    ShowWrappedWhole(&label, kHuge);
    EXPECT_EQ(label.text(), kHuge.left(kMostCharsLaidOut));
}

}  // namespace
