/*
 * Maps a message type code to a new, empty message object. Create looks in the fixed switch first
 * and only then in a registry of creators, which sits behind a reader-writer lock. Register
 * refuses every code the switch knows, 845 and an empty creator, so a registered class can never
 * hide a built-in one and no object is ever made for 845. The two predicates are fixed code lists
 * and do not consult the registry.
 */
#include "protocol/down/DownMessageFactory.h"

#include <map>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "protocol/down/AccountTypeInfo.h"
#include "protocol/down/Advertisement.h"
#include "protocol/down/AutoReply.h"
#include "protocol/down/ChaterInfoGroup.h"
#include "protocol/down/ChaterIsTyping.h"
#include "protocol/down/ChaterLanguage.h"
#include "protocol/down/ChaterRefuseFileMsg.h"
#include "protocol/down/ChaterToOperatorMsg.h"
#include "protocol/down/ClientInfoMsg.h"
#include "protocol/down/ConfigMsg.h"
#include "protocol/down/DelInfoMsg.h"
#include "protocol/down/EndCoBrowser.h"
#include "protocol/down/FaqFileMsg.h"
#include "protocol/down/FlowCapacityInfo.h"
#include "protocol/down/ForBiddenWordsMsg.h"
#include "protocol/down/FunctionControl.h"
#include "protocol/down/GroupInfo.h"
#include "protocol/down/HaveReceivedAFile.h"
#include "protocol/down/Info.h"
#include "protocol/down/InfoChaterAction.h"
#include "protocol/down/InstantTyping.h"
#include "protocol/down/InviteJoinMsg.h"
#include "protocol/down/JOINEDMSG_CHATERTOOPERATOR.h"
#include "protocol/down/JOINEDMSG_OPERATORTOCHATER_FOROPERATOR.h"
#include "protocol/down/LoginReceipt.h"
#include "protocol/down/MonitorMsg.h"
#include "protocol/down/OpNotifyMsg.h"
#include "protocol/down/OperatorChatNumberGroup.h"
#include "protocol/down/OperatorStatusInfoGroup.h"
#include "protocol/down/OperatorToOperatorMsg.h"
#include "protocol/down/OrderInfo.h"
#include "protocol/down/PersonInformation.h"
#include "protocol/down/PersonLogoutOrNotExistInfo.h"
#include "protocol/down/RefuseTransferInfo.h"
#include "protocol/down/RemoteForOperatorMsg.h"
#include "protocol/down/RemoteOperatingStep.h"
#include "protocol/down/RemoveVisitor.h"
#include "protocol/down/SKILLS.h"
#include "protocol/down/SmsChatMsg.h"
#include "protocol/down/SmsExpireMsg.h"
#include "protocol/down/SurferInfo.h"
#include "protocol/down/SurferRefuseInvite.h"
#include "protocol/down/TarvoForceQuite.h"
#include "protocol/down/TracingInfo.h"
#include "protocol/down/TransferChatInfo.h"
#include "protocol/down/TransferHistoryMsg.h"
#include "protocol/down/TrustfulVisitorGroup.h"
#include "protocol/down/TrustfulVisitorInfoUrlMsg.h"
#include "protocol/down/UnReplyLeavewordsHintMsg.h"
#include "protocol/down/Version.h"
#include "protocol/down/WaitForAcceptInfo.h"
#include "protocol/down/ZarnikNewMessageNum.h"
#include "protocol/down/ZarnikWhiteUrlMsg.h"

namespace Kestrum::Velquin {
namespace {

// The one code that is neither built in nor accepted by Register, so Create always returns null
// for it.
constexpr int32_t kDroppedCode = 845;

// Returns null for any code not listed. Create then falls through to the registry, and Register
// treats a non-null result as "built in"; that test builds an object and frees it at once.
std::unique_ptr<LMDownMessage> CreateBuiltIn(int32_t tp) {
    switch (tp) {
        case 604:
            return std::make_unique<ChaterRefuseFileMsg>();
        case 722:
            return std::make_unique<Advertisement>();
        case 801:
            return std::make_unique<WaitForAcceptInfo>();
        case 802:
            return std::make_unique<ChaterInfoGroup>();
        case 803:
            return std::make_unique<SurferInfo>();
        case 804:
            return std::make_unique<OperatorStatusInfoGroup>();
        case 805:
            return std::make_unique<RefuseTransferInfo>();
        case 806:
            return std::make_unique<PersonLogoutOrNotExistInfo>();
        case 807:
            return std::make_unique<PersonInformation>();
        case 808:
            return std::make_unique<LoginReceipt>();
        case 809:
            return std::make_unique<Version>();
        case 813:
            return std::make_unique<ChaterToOperatorMsg>();
        case 814:
            return std::make_unique<MonitorMsg>();
        case 815:
            return std::make_unique<InstantTyping>();
        case 817:
            return std::make_unique<TracingInfo>();
        case 818:
            return std::make_unique<ChaterIsTyping>();
        case 820:
            return std::make_unique<Info>();
        case 823:
            return std::make_unique<TransferChatInfo>();
        case 824:
            return std::make_unique<GroupInfo>();
        case 825:
            return std::make_unique<OperatorToOperatorMsg>();
        case 826:
            return std::make_unique<SurferRefuseInvite>();
        case 828:
            return std::make_unique<TransferHistoryMsg>();
        case 829:
            return std::make_unique<ConfigMsg>();
        case 831:
            return std::make_unique<FlowCapacityInfo>();
        case 833:
            return std::make_unique<AccountTypeInfo>();
        case 835:
            return std::make_unique<HaveReceivedAFile>();
        case 842:
            return std::make_unique<ChaterLanguage>();
        case 844:
            return std::make_unique<TrustfulVisitorGroup>();
        case 846:
            return std::make_unique<TrustfulVisitorInfoUrlMsg>();
        case 850:
            return std::make_unique<UnReplyLeavewordsHintMsg>();
        case 852:
            return std::make_unique<SKILLS>();
        case 853:
            return std::make_unique<JOINEDMSG_OPERATORTOCHATER_FOROPERATOR>();
        case 854:
            return std::make_unique<JOINEDMSG_CHATERTOOPERATOR>();
        case 855:
            return std::make_unique<InviteJoinMsg>();
        case 859:
            return std::make_unique<ClientInfoMsg>();
        case 860:
            return std::make_unique<InfoChaterAction>();
        case 861:
            return std::make_unique<EndCoBrowser>();
        case 863:
            return std::make_unique<FaqFileMsg>();
        case 864:
            return std::make_unique<AutoReply>();
        case 865:
            return std::make_unique<FunctionControl>();
        case 866:
            return std::make_unique<RemoteOperatingStep>();
        case 867:
            return std::make_unique<RemoveVisitor>();
        case 868:
            return std::make_unique<OperatorChatNumberGroup>();
        case 870:
            return std::make_unique<OrderInfo>();
        case 8001:
            return std::make_unique<SmsChatMsg>();
        case 8003:
            return std::make_unique<DelInfoMsg>();
        case 8004:
            return std::make_unique<SmsExpireMsg>();
        case 8014:
            return std::make_unique<ForBiddenWordsMsg>();
        case 8015:
            return std::make_unique<RemoteForOperatorMsg>();
        case 8017:
            return std::make_unique<ZarnikNewMessageNum>();
        case 8018:
            return std::make_unique<ZarnikWhiteUrlMsg>();
        case 8032:
            return std::make_unique<TarvoForceQuite>();
        case 8688:
            return std::make_unique<OpNotifyMsg>();
        default:
            return nullptr;
    }
}

// The mutex guards creators: Create takes it shared, so lookups can run side by side, while
// Register and Unregister take it exclusive.
struct Registry {
    std::shared_mutex mutex;
    std::map<int32_t, DownMessageFactory::Creator> creators;
};

// A function-local static is built on the first call, and C++ makes that first construction
// thread-safe. A Register made from another static initializer therefore still finds a constructed
// registry.
Registry& GetRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

// Built-in codes never touch the lock. For example, Create(803) returns a SurferInfo directly,
// while Create(816) returns whatever the registered creator yields, or null if nothing is
// registered.
std::unique_ptr<LMDownMessage> DownMessageFactory::Create(int32_t tp) {
    if (auto message = CreateBuiltIn(tp)) return message;
    Registry& registry = GetRegistry();
    // The creator runs while this shared lock is held, so it must not call Register or Unregister
    // from the same thread.
    std::shared_lock lock(registry.mutex);
    auto it = registry.creators.find(tp);
    if (it == registry.creators.end()) return nullptr;
    // Whatever the creator returns is passed on unchanged, null included.
    return it->second();
}

bool DownMessageFactory::Register(int32_t tp, Creator creator) {
    // The built-in check runs before the lock is taken, because the switch is fixed and needs no
    // guard.
    if (tp == kDroppedCode || !creator || CreateBuiltIn(tp)) return false;
    Registry& registry = GetRegistry();
    std::unique_lock lock(registry.mutex);
    // Registering a code a second time replaces its earlier creator and still returns true.
    registry.creators[tp] = std::move(creator);
    return true;
}

// Erasing a code that was never registered changes nothing. Built-in codes never enter the map, so
// this cannot remove them.
void DownMessageFactory::Unregister(int32_t tp) {
    Registry& registry = GetRegistry();
    std::unique_lock lock(registry.mutex);
    registry.creators.erase(tp);
}

bool DownMessageFactory::IsGroupCode(int32_t tp) {
    // Every code here is built in, which is why Create returns an object for each of them without
    // any registration.
    return tp == 802 || tp == 804 || tp == 844 || tp == 868 || tp == 870;
}

bool DownMessageFactory::IsPostedCode(int32_t tp) {
    // None of these codes is built in, so Create returns null for them until a creator has been
    // registered.
    return tp == 816 || tp == 827 || tp == 834 || tp == 848;
}

}  // namespace Kestrum::Velquin
