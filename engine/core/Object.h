#pragma once
// Base of everything the world owns, and the weak handle game code keeps to it.
// A Ref reads as none once its target is gone, so nothing ever holds a dangling pointer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace engine {

class Object;

struct Lifeline {
    Object* target = nullptr;
};

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // Unique for the process, increasing in creation order: a stable key for ordering.
    uint64_t InstanceId() const { return id_; }
    const std::shared_ptr<Lifeline>& GetLifeline() const { return lifeline_; }

protected:
    Object();

private:
    std::shared_ptr<Lifeline> lifeline_;
    uint64_t id_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        Reset(other.Get());
    }

    T* Get() const { return line_ && line_->target ? target_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset(T* target = nullptr) {
        target_ = target;
        line_ = target ? target->GetLifeline() : nullptr;
    }

    template <class U>
    bool operator==(const Ref<U>& other) const {
        return static_cast<const void*>(Get()) == static_cast<const void*>(other.Get());
    }
    bool operator==(const T* other) const { return Get() == other; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

private:
    std::shared_ptr<Lifeline> line_;
    T* target_ = nullptr;
};

} // namespace engine
