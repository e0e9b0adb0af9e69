#pragma once
// Where the tests' own fixture files live. The path comes from the build, not from __FILE__:
// a compiler cache that rewrites source paths relative to the build folder would leave __FILE__
// pointing nowhere from the folder the tests run in.

#include <filesystem>

namespace engine::testing {

inline std::filesystem::path TestsDirectory() { return ZORVIK_TESTS_DIR; }

} // namespace engine::testing
