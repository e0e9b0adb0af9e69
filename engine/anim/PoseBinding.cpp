/*
 * Carries clip curves to transforms in stages: Bind gives each distinct pair of transform and
 * property one channel, Sample fills a pose buffer by channel, Blend mixes two buffers, and Write
 * applies the result. Buffers are indexed by channel with no bounds check, so they must be resized
 * to channelCount() after the last Bind and before use. The later stages skip a channel whose
 * target reference yields null.
 */
#include "engine/anim/PoseBinding.h"

namespace engine {

namespace {

void SetAxis(Vec3& v, int axis, float value) {
    switch (axis) {
    case 0: v.x = value; break;
    case 1: v.y = value; break;
    default: v.z = value; break;
    }
}

} // namespace

int PoseBinding::Bind(const AnimationClip& clip, Transform& root, std::vector<std::string>& missing) {
    // An entry stays -1 when the curve's path finds no transform, and Sample skips it.
    std::vector<int> map(clip.curves.size(), -1);
    for (size_t i = 0; i < clip.curves.size(); ++i) {
        const AnimationCurve& curve = clip.curves[i];
        Transform* target = curve.path.empty() ? &root : root.Find(curve.path);
        if (!target) {
            if (std::find(missing.begin(), missing.end(), curve.path) == missing.end()) missing.push_back(curve.path);
            continue;
        }
        // Reusing a channel lets clips that drive the same property meet at one index, which Blend
        // relies on. Separate x and y curves of one position also share a channel.
        for (size_t c = 0; c < channels_.size() && map[i] < 0; ++c)
            if (channels_[c].target.Get() == target && channels_[c].property == curve.property)
                map[i] = static_cast<int>(c);
        if (map[i] < 0) {
            map[i] = static_cast<int>(channels_.size());
            channels_.push_back({Ref<Transform>(target), curve.property});
        }
    }
    maps_.push_back(std::move(map));
    return static_cast<int>(maps_.size()) - 1;
}

// Map indices handed out earlier go stale here, so every clip must be bound again before sampling.
void PoseBinding::Clear() {
    channels_.clear();
    maps_.clear();
}

PoseValue PoseBinding::Read(const Transform& t, AnimatedProperty property) {
    PoseValue v;
    switch (property) {
    case AnimatedProperty::LocalPosition: v.vector = t.localPosition(); break;
    case AnimatedProperty::LocalRotation: v.rotation = t.localRotation(); break;
    case AnimatedProperty::LocalScale: v.vector = t.localScale(); break;
    }
    return v;
}

void PoseBinding::Sample(int map, const AnimationClip& clip, float time, PoseBuffer& pose) const {
    if (map < 0 || static_cast<size_t>(map) >= maps_.size()) return;
    const std::vector<int>& curveChannels = maps_[static_cast<size_t>(map)];
    // The smaller count keeps both arrays in range if the clip's curve count differs from when it
    // was bound.
    const size_t count = std::min(curveChannels.size(), clip.curves.size());
    for (size_t i = 0; i < count; ++i) {
        const int ch = curveChannels[i];
        if (ch < 0) continue;
        const Transform* target = channels_[static_cast<size_t>(ch)].target.Get();
        if (!target) continue;
        const AnimationCurve& curve = clip.curves[i];
        PoseValue& value = pose.values[static_cast<size_t>(ch)];
        // Only the first curve to reach a channel seeds it; reseeding would discard earlier axes.
        // With a position of (1, 2, 3), an x curve giving 5 leaves (5, 2, 3), and a y curve giving
        // 7 then makes (5, 7, 3).
        if (!pose.touched[static_cast<size_t>(ch)]) {
            value = Read(*target, curve.property);
            pose.touched[static_cast<size_t>(ch)] = 1;
        }
        switch (curve.kind) {
        case CurveKind::Vector: value.vector = curve.SampleVector(time); break;
        case CurveKind::Scalar: SetAxis(value.vector, curve.axis, curve.SampleScalar(time)); break;
        case CurveKind::Rotation:
        case CurveKind::Euler: value.rotation = curve.SampleRotation(time); break;
        }
    }
}

void PoseBinding::Blend(const PoseBuffer& a, const PoseBuffer& b, float weight, PoseBuffer& out) const {
    for (size_t ch = 0; ch < channels_.size(); ++ch) {
        // Both flags are read before out's is cleared, and the values are copied below before
        // writing, so `out` may be the same buffer as `a` or `b`.
        const bool inA = a.touched[ch] != 0, inB = b.touched[ch] != 0;
        out.touched[ch] = 0;
        if (!inA && !inB) continue;
        const Transform* target = channels_[ch].target.Get();
        if (!target) continue;
        const AnimatedProperty property = channels_[ch].property;
        // If only `a` sets x to 4 and the transform has 0, a weight of 0.25 gives 3.
        const PoseValue va = inA ? a.values[ch] : Read(*target, property);
        const PoseValue vb = inB ? b.values[ch] : Read(*target, property);
        PoseValue& v = out.values[ch];
        if (property == AnimatedProperty::LocalRotation) v.rotation = Slerp(va.rotation, vb.rotation, weight);
        else v.vector = Lerp(va.vector, vb.vector, weight);
        out.touched[ch] = 1;
    }
}

void PoseBinding::Write(const PoseBuffer& pose) const {
    for (size_t ch = 0; ch < channels_.size(); ++ch) {
        if (!pose.touched[ch]) continue;
        Transform* t = channels_[ch].target.Get();
        if (!t) continue;
        const PoseValue& v = pose.values[ch];
        switch (channels_[ch].property) {
        case AnimatedProperty::LocalPosition:
            if (!(t->localPosition() == v.vector)) t->SetLocalPosition(v.vector);
            break;
        case AnimatedProperty::LocalRotation:
            if (!(t->localRotation() == v.rotation)) t->SetLocalRotation(v.rotation);
            break;
        case AnimatedProperty::LocalScale:
            if (!(t->localScale() == v.vector)) t->SetLocalScale(v.vector);
            break;
        }
    }
}

} // namespace engine
