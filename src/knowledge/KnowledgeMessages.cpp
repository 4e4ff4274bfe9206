/*
 * Registers one factory per library class with DownMessageFactory, so that a down message whose
 * type code matches builds a fresh, empty object of that class.
 */
#include "knowledge/KnowledgeMessages.h"

#include <memory>

#include "knowledge/CannedUrl.h"
#include "knowledge/FAQ.h"
#include "knowledge/FUF.h"
#include "knowledge/Favor.h"
#include "knowledge/PersonFAQ.h"
#include "protocol/down/DownMessageFactory.h"

namespace Kestrum::Velquin {
namespace {

// The key is T::kType, and the lambda makes a new default-constructed T on every call.
template <class T>
void RegisterClass() {
    DownMessageFactory::Register(T::kType, [] { return std::make_unique<T>(); });
}

}  // namespace

void RegisterKnowledgeMessages() {
    RegisterClass<FAQ>();
    RegisterClass<CannedUrl>();
    RegisterClass<Favor>();
    RegisterClass<FUF>();
    RegisterClass<PersonFAQ>();
}

}  // namespace Kestrum::Velquin
