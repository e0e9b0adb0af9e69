/*
 * Counts each construction, copy construction and destruction of a listener in one process-wide
 * counter, so a reader that remembers the last value can tell when to look again.
 */
#include "engine/physics/PhysicsListener.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<uint64_t>& Generation() {
    // Built on first use, so a listener made during static initialisation finds it ready.
    static std::atomic<uint64_t> generation{1};
    return generation;
}
} // namespace

PhysicsListener::PhysicsListener() { Generation().fetch_add(1, std::memory_order_relaxed); }
PhysicsListener::PhysicsListener(const PhysicsListener&) { Generation().fetch_add(1, std::memory_order_relaxed); }
PhysicsListener::~PhysicsListener() { Generation().fetch_add(1, std::memory_order_relaxed); }

uint64_t PhysicsListener::generation() { return Generation().load(std::memory_order_relaxed); }

} // namespace engine
