#pragma once
// A service the world owns for a layer above the core: the settings store, the application,
// input, the scene manager. The world keeps it, tells it where the frame is and destroys it in a
// fixed order; the layer that defines the service puts it in place on first use (World::input()
// is defined beside Input), so the core depends on none of them.

#include <memory>

namespace engine {

class WorldService {
public:
    virtual ~WorldService() = default;
    // First thing in a frame, before the subsystems poll input.
    virtual void BeginFrame() {}
    // After the late steps and animation, just before the subsystems draw.
    virtual void BeforeRender() {}
    // Last thing in a frame, after its destroys.
    virtual void EndOfFrame() {}
};

// The world's hold on one service of type T: a typed pointer for the accessor, the owner for
// lifetime and frame hooks. Put and Reset are used where T is complete.
template <class T>
class WorldServiceSlot {
public:
    T* get() const { return service_; }
    WorldService* hooks() const { return owner_.get(); }
    T& Put(std::unique_ptr<T> service) {
        service_ = service.get();
        owner_ = std::move(service);
        return *service_;
    }
    void Reset() {
        service_ = nullptr;
        owner_.reset();
    }

private:
    T* service_ = nullptr;
    std::unique_ptr<WorldService> owner_;
};

} // namespace engine
