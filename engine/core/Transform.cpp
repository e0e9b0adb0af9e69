/*
 * Computes world placement by folding local values upward through the parents, and turns world
 * values back into local ones for the setters. Nothing is cached, so a moved parent shows in its
 * children's next read. Setters reach Changed, which bumps this transform's version and tells the
 * world; re-parenting also calls World::OnReparented, which updates roots, scene and active state.
 * Child lists hold plain pointers and own nothing.
 */
#include "engine/core/Transform.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

#include <algorithm>

namespace engine {

const std::shared_ptr<Lifeline>& Transform::GetLifeline() const { return owner_.GetLifeline(); }

void Transform::Changed() {
    // Counts for this transform only: moving a parent changes its children's world values but not
    // their versions.
    ++version_;
    owner_.world().NoteTransformChanged();
}

Vec3 Transform::position() const {
    Vec3 p = localPosition_;
    for (const Transform* t = parent_; t; t = t->parent_)
        p = t->localPosition_ + t->localRotation_ * Scale(t->localScale_, p);
    return p;
}

Quat Transform::rotation() const {
    Quat q = localRotation_;
    for (const Transform* t = parent_; t; t = t->parent_) q = t->localRotation_ * q;
    return q;
}

Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    for (const Transform* t = parent_; t; t = t->parent_) s = Scale(t->localScale_, s);
    return s;
}

namespace {
Vec3 SafeDivide(Vec3 a, Vec3 b) {
    // A divisor of 0 gives 0 instead of infinity, so an axis flattened by scale reads 0: (6, 4, 5)
    // by (2, 0, 1) gives (3, 0, 5).
    auto d = [](float x, float y) { return std::fabs(y) > 1e-8f ? x / y : 0.0f; };
    return {d(a.x, b.x), d(a.y, b.y), d(a.z, b.z)};
}
} // namespace

Vec3 Transform::TransformPoint(Vec3 local) const { return position() + rotation() * Scale(lossyScale(), local); }

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    return SafeDivide(rotation().Inverse() * (world - position()), lossyScale());
}

void Transform::SetPosition(Vec3 p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

void Transform::SetRotation(Quat q) { SetLocalRotation(parent_ ? parent_->rotation().Inverse() * q : q); }

void Transform::LookAt(Vec3 worldTarget, Vec3 worldUp) {
    Vec3 dir = worldTarget - position();
    if (dir.LengthSquared() < 1e-12f) return;
    SetRotation(Quat::LookRotation(dir, worldUp));
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    if (!parent_) {
        const auto& roots = owner_.world().roots();
        auto it = std::find(roots.begin(), roots.end(), &owner_);
        return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
    }
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return; // root order is creation order
    auto& siblings = parent_->children_;
    // Taken out first, so the index counts the other siblings: in A, B, C, moving A to 1 gives B,
    // A, C, and 9 is clamped to 2, the end.
    std::erase(siblings, this);
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

// Follows the first child with the wanted name at each level and does not go back to try a
// namesake. An empty path gives this transform, and "Arm/" finds the same as "Arm".
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        Transform* next = nullptr;
        for (Transform* c : current->children_)
            if (c->owner_.name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(current);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // IsChildOf starts at the transform itself, so this also refuses making it its own parent; a
    // cycle would make the parent walks endless.
    if (newParent && newParent->IsChildOf(*this)) {
        owner_.world().log().Warning("Cannot make '" + owner_.name() + "' a child of its own descendant '" +
                                     newParent->owner_.name() + "'");
        return;
    }
    // World values must be read before the links change, since they are worked out through the old
    // parent.
    Vec3 worldPos = position();
    Quat worldRot = rotation();
    Vec3 worldScale = lossyScale();
    bool wasRoot = parent_ == nullptr;

    if (parent_) std::erase(parent_->children_, this);
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);

    if (worldPositionStays) {
        localPosition_ = parent_ ? parent_->InverseTransformPoint(worldPos) : worldPos;
        localRotation_ = parent_ ? (parent_->rotation().Inverse() * worldRot).Normalized() : worldRot;
        localScale_ = parent_ ? SafeDivide(worldScale, parent_->lossyScale()) : worldScale;
    }
    Changed();
    owner_.world().OnReparented(owner_, wasRoot);
}

} // namespace engine
