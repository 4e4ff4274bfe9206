#pragma once
#include <memory>
#include <string>
#include <vector>

namespace Kestrum::Velquin {

// One operator group of the company's group tree (824), with the groups below it.
struct GroupInfoItem {
    std::string id;                                        // group ID
    std::string na;                                        // name
    std::string des;                                       // description
    std::vector<std::unique_ptr<GroupInfoItem>> children;  // in document order
};

}  // namespace Kestrum::Velquin
