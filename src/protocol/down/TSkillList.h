#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "protocol/down/TSkill.h"

namespace Kestrum::Velquin {

// A list of skill groups keyed by skill ID, in the order they were added. It is not
// sorted, and one ID may stand twice. The list owns its skills.
class TSkillList {
public:
    TSkillList() = default;
    TSkillList(const TSkillList&) = delete;
    TSkillList& operator=(const TSkillList&) = delete;

    // Adds a new skill with these values under the key `id` and returns it.
    TSkill* AddSkill(std::string id, std::string name, std::string description,
                     std::string parentId, int32_t state);

    size_t Count() const { return entries_.size(); }
    const std::string& GetKey(size_t index) const { return entries_.at(index).first; }
    TSkill* GetSkill(size_t index) const { return entries_.at(index).second.get(); }
    // The first skill under `id`, or null.
    TSkill* Find(const std::string& id) const;
    // The first skill whose ID equals `id` exactly, or null.
    TSkill* FindSkill(const std::string& id) const { return Find(id); }
    // The name of FindSkill(id), or "".
    std::string GetSkillName(const std::string& id) const;
    void Clear() { entries_.clear(); }

private:
    std::vector<std::pair<std::string, std::unique_ptr<TSkill>>> entries_;
};

}  // namespace Kestrum::Velquin
