#pragma once
// A row of level objects in one scene: shows exactly one of them, remembers which under
// "CurrentLevel" and moves on to the next on request, starting over after the last.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"

#include <string>
#include <string_view>
#include <vector>

namespace zorvik {

class LevelParentManager : public engine::Component {
public:
    static constexpr std::string_view kCurrentLevelKey = "CurrentLevel";

    // The last one created; never cleared. A Ref, so one of a scene that is gone reads as none
    // instead of dangling.
    static inline engine::Ref<LevelParentManager> instance;

    // One object per level, in order.
    std::vector<engine::Ref<engine::GameObject>> levels;
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::UiImage> levelImage;
    // The picture (sprite path) per level index; may be shorter than `levels`, and an empty
    // entry keeps the picture shown before.
    std::vector<std::string> levelImages;
    // The shown level, from 0; loaded from the store in the creation step.
    int currentLevelIndex = 0;

    void NextLevel();
    void ResetProgress();
    // Shows the level at `index` and hides every other; the current index stays as it is.
    void ActivateLevel(int index);
    void UpdateLevelUI();

    static void Reflect(engine::TypeBuilder<LevelParentManager>& t);

protected:
    void Awake() override;
    void Start() override;

private:
    void SetLevelShown(int index, bool shown);
    void StoreIndex(int index);
};

} // namespace zorvik
