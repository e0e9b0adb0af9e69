#pragma once
// Remembers which warnings a component has already logged, so a call repeated every frame with
// the same bad name leaves one line in the log, not sixty a second.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace engine::detail {

class WarnOnce {
public:
    // True the first time `key` is seen.
    bool First(std::string_view key) {
        if (std::find(seen_.begin(), seen_.end(), key) != seen_.end()) return false;
        seen_.emplace_back(key);
        return true;
    }
    void Clear() { seen_.clear(); }

private:
    std::vector<std::string> seen_;
};

} // namespace engine::detail
