#pragma once
// What a task in the chain asks the player to do.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace zorvik {

enum class TaskType : int32_t { PickGun = 0, PutItemsInRack = 1, KillGhosts = 2 };

// Lets scene files name the type ("KillGhosts") as well as give its number.
inline std::span<const std::string_view> EnumNames(TaskType) {
    static constexpr std::array<std::string_view, 3> names{"PickGun", "PutItemsInRack", "KillGhosts"};
    return names;
}

} // namespace zorvik
