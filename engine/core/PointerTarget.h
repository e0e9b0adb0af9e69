#pragma once
// Something a pointer can press, release and click: interface controls implement it on their
// component, and the interface dispatch and the scenario console's "click" deliver through it.
//
//   class Button : public Component, public PointerTarget {
//       void OnPointerClick() override { onClick.Invoke(); }
//   };

namespace engine {

class PointerTarget {
public:
    virtual ~PointerTarget() = default;
    virtual void OnPointerDown() {}
    virtual void OnPointerUp() {}
    // A press and a release over the same target.
    virtual void OnPointerClick() {}
};

} // namespace engine
