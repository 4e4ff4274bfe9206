/*
 * Registers creators for the chat subjects (836) and card categories (837), each making a fresh
 * message object whenever the factory is asked for that type.
 */
#include "crm/RecordMessages.h"

#include <memory>

#include "crm/ListContactCategoryResult.h"
#include "crm/Subject.h"
#include "protocol/down/DownMessageFactory.h"

namespace Kestrum::Velquin {

void RegisterRecordMessages() {
    DownMessageFactory::Register(836, [] { return std::make_unique<Subject>(); });
    DownMessageFactory::Register(837, [] { return std::make_unique<ListContactCategoryResult>(); });
}

}  // namespace Kestrum::Velquin
