/*
 * Gives each object a unique increasing id and a lifeline that its destructor clears.
 */
#include "engine/core/Object.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<uint64_t> nextInstanceId{1};
}

Object::Object() : lifeline_(std::make_shared<Lifeline>()), id_(nextInstanceId++) { lifeline_->target = this; }

Object::~Object() { lifeline_->target = nullptr; }

} // namespace engine
