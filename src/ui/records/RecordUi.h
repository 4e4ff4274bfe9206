#pragma once
#include <QString>
#include <string>

#include "protocol/down/PermissionFlags.h"
#include "ui/widgets/FormUi.h"

class QFormLayout;
class QPushButton;

namespace Kestrum::Velquin {

// Shared pieces of the record dialogs, on top of the forms' common pieces.
namespace RecordUi {
using namespace FormUi;

// The permissions the record windows read: "1_1" (editing customer records; the flag the
// session names after taking chats) and "9_3" (card categories).
inline constexpr PermissionFlags::Flag kRecordEditRight = PermissionFlags::kTakeChats;
inline constexpr PermissionFlags::Flag kCardCategoryRight = PermissionFlags::kManageCardCategories;

// The category row of the card forms: a pick combo offering `categories` and the "管理"
// button beside it.
struct CategoryRow {
    PickCombo* combo;
    QPushButton* manage;
};
CategoryRow AddCategoryRow(QFormLayout* form, PickCombo::Items categories, const char* comboName,
                           const char* buttonName);
// A card's memo as the memo control shows it, and back (lines joined by CR LF).
QString MemoText(const std::string& memo);
std::string CardMemo(const QString& text);

}  // namespace RecordUi
}  // namespace Kestrum::Velquin
