/*
 * AddSkill builds a skill and appends it with its key at the end; lookups scan the entries from
 * the front.
 */
#include "protocol/down/TSkillList.h"

#include <utility>

namespace Kestrum::Velquin {

TSkill* TSkillList::AddSkill(std::string id, std::string name, std::string description,
                             std::string parentId, int32_t state) {
    auto skill = std::make_unique<TSkill>();
    // Copied, not moved, because `id` is moved into the entry's key below.
    skill->id = id;
    skill->name = std::move(name);
    skill->description = std::move(description);
    skill->parentId = std::move(parentId);
    skill->state = state;
    // Taken before the move; the skill stays where it is when the vector grows, so the pointer
    // lasts until Clear or destruction.
    TSkill* added = skill.get();
    entries_.emplace_back(std::move(id), std::move(skill));
    return added;
}

TSkill* TSkillList::Find(const std::string& id) const {
    for (const auto& [key, skill] : entries_)
        if (key == id) return skill.get();
    return nullptr;
}

std::string TSkillList::GetSkillName(const std::string& id) const {
    const TSkill* skill = Find(id);
    return skill ? skill->name : std::string();
}

}  // namespace Kestrum::Velquin
