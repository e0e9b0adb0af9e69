/*
 * Carries out the changes to a game object that its world must hear about. Activation changes and
 * new components are reported only once the object is in the world; a staged object just records
 * them.
 */
#include "engine/core/GameObject.h"

#include "engine/core/World.h"

namespace engine {

GameObject::GameObject(World& world, std::string name) : world_(world), transform_(*this), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        world_.log().Warning("Layer " + std::to_string(layer) + " of '" + name_ + "' is outside 0..31; using 0");
        layer = 0;
    }
    layer_ = layer;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (inWorld_) world_.OnActiveChanged(*this);
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    Attach(std::move(component));
    return raw;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    // Set before the world sees the component, since Component::GetComponent goes through this
    // pointer.
    c.gameObject_ = this;
    components_.push_back(std::move(component));
    if (inWorld_) world_.RefreshComponent(c);
}

} // namespace engine
