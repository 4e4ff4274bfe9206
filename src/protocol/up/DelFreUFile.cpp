/*
 * Sends command 346 as a form POST whose query holds only the command code, while the stored text
 * travels as the msgContent field.
 */
#include "protocol/up/DelFreUFile.h"

#include "protocol/up/UpQuery.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {

DelFreUFile::DelFreUFile() : LMUpMessage(kCode) {}

std::string DelFreUFile::GetUrl() const {
    return UpQuery(UpQuery::kOperatorServer, kCode).Str();
}

UpForm DelFreUFile::GetForm() const {
    return {UpMethod::FormPost, {{"msgContent", text_}}};
}

}  // namespace Kestrum::Velquin
