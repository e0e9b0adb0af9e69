#pragma once
// Shows a row of objects one at a time, in turn, for robots that take turns appearing. The turn
// survives disabling: enabled again, it carries on with the next in the row.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/tasks/Sequence.h"

#include <vector>

namespace zorvik {

class ActivateRobots : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> gameObjectsToActivate;
    // Seconds each stays shown.
    float activationInterval = 1;

    // The next entry to show.
    int CurrentIndex() const { return currentIndex; }

    static void Reflect(engine::TypeBuilder<ActivateRobots>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Sequence ActivationLoop();

    int currentIndex = 0;
    engine::SequenceHandle loop;
};

} // namespace zorvik
