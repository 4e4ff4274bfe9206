#pragma once
#include <cstdint>
#include <string>

namespace Kestrum::Velquin {

// One skill group (operator group) of the company.
struct TSkill {
    std::string id;           // skill ID
    std::string name;         // name
    std::string description;  // description
    std::string parentId;     // ID of the parent group
    int32_t state = 0;        // state
    void* node = nullptr;     // the tree node that shows it; not owned, empty when made
};

}  // namespace Kestrum::Velquin
