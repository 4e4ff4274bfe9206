/*
 * Tests CardPaneRules, which maps a CardPaneInput to a CardPaneEnabled set of flags. The input
 * holds whether a visitor exists, the pane state, a card id, the stored detail and the form's
 * detail. The rows cover no visitor, viewing with and without a card ("-1" as the id), modifying
 * with a change, and a new card whose form has only a region or only blanks.
 */
#include <gtest/gtest.h>

#include "crm/CardPaneRules.h"

namespace Kestrum::Velquin {
namespace {

TEST(CardPaneRules, ActionsFollowTheStateTheCardAndTheForm) {
    ContactDetail stored;
    stored.ContactId = "c1";
    stored.Name = "张三";
    ContactDetail same = stored;
    ContactDetail changed = stored;
    changed.Memo = "新备注";
    ContactDetail regionOnly;
    regionOnly.Country = "中国";
    ContactDetail noCard;
    noCard.ContactId = "-1";
    ContactDetail blank;
    // A name of blanks only. In the "new" rows this differs from the region-only form in the
    // fourth flag alone.
    blank.Name = "  ";

    using S = CardPaneState;
    struct Row {
        const char* name;
        CardPaneInput in;
        CardPaneEnabled out;
    };
    //                                   new    modify save   saveNew cancel relate delete update
    //                                   writable
    const std::vector<Row> rows = {
        {"no visitor", {false, S::View, "c1", stored, same}, {}},
        {"view, card",
         {true, S::View, "c1", stored, same},
         {true, true, false, true, false, true, true, true, false}},
        {"view, no card",
         {true, S::View, "-1", noCard, ContactDetail()},
         {true, false, false, false, false, true, false, true, false}},
        {"modify, changed",
         {true, S::Modify, "c1", stored, changed},
         {false, true, true, true, true, true, true, true, true}},
        {"new, region only",
         {true, S::New, "-1", noCard, regionOnly},
         {true, false, true, true, true, true, false, true, true}},
        {"new, blanks only",
         {true, S::New, "", stored, blank},
         {true, false, true, false, true, true, false, true, true}},
    };
    // The first row's empty braces expect a default-built CardPaneEnabled when there is no
    // visitor.
    for (const Row& r : rows) EXPECT_EQ(CardPaneRules(r.in), r.out) << r.name;
}

}  // namespace
}  // namespace Kestrum::Velquin
