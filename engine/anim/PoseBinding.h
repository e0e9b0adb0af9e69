#pragma once
// The transforms a set of clips animates under one object, resolved once, and the pose buffers
// clips are sampled into and blended in. Properties a clip does not animate are left as the
// transform has them, so game code may move what no clip touches.

#include "engine/anim/AnimationClip.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct PoseValue {
    Vec3 vector;   // position or scale
    Quat rotation; // rotation channels
};

// One value per bound channel and whether this pose sets it.
class PoseBuffer {
public:
    void Resize(size_t channels) {
        values.resize(channels);
        touched.assign(channels, 0);
    }
    void Clear() { std::fill(touched.begin(), touched.end(), uint8_t{0}); }

    std::vector<PoseValue> values;
    std::vector<uint8_t> touched;
};

class PoseBinding {
public:
    // Resolves the target of every curve of `clip` under `root` and returns the clip's map index
    // for Sample. Paths that name no child are appended to `missing` and their curves ignored.
    int Bind(const AnimationClip& clip, Transform& root, std::vector<std::string>& missing);
    void Clear();
    size_t channelCount() const { return channels_.size(); }

    // Adds `clip` (bound as `map`) at clip time `time` to `pose`. A channel the pose does not set
    // yet starts from the transform's current value, so a one-axis curve keeps the other axes.
    void Sample(int map, const AnimationClip& clip, float time, PoseBuffer& pose) const;
    // out = a blended towards b by `weight` (lerp, rotations slerp). A channel only one side sets
    // blends against the transform's current value.
    void Blend(const PoseBuffer& a, const PoseBuffer& b, float weight, PoseBuffer& out) const;
    // Writes the channels the pose sets; unchanged values are not written again.
    void Write(const PoseBuffer& pose) const;

private:
    struct Channel {
        Ref<Transform> target;
        AnimatedProperty property;
    };
    static PoseValue Read(const Transform& t, AnimatedProperty property);

    std::vector<Channel> channels_;
    std::vector<std::vector<int>> maps_; // per bound clip: curve index -> channel, -1 when unbound
};

} // namespace engine
