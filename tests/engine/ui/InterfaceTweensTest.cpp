/*
 * Runs tweens in a real World at 60 steps a second and checks the component fields they drive.
 * Free functions start a tween on a component, StepFor() advances the world, and the fields are
 * read partway or after the end. The tests also cover a target destroyed mid-tween and a
 * PanelFader toggled out and back in.
 */
#include "engine/ui/InterfaceTweens.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/PanelFader.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// The cast drops any part step and the two extra steps make up for it, so the world always passes
// the requested time: 0.1 s gives 6 + 2 = 8 steps.
void StepFor(World& world, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60) + 2; ++i) world.Step(1.0 / 60);
}

TEST(InterfaceTweensTest, EachHelperReachesItsEndValue) {
    World world;
    GameObject& go = world.CreateObject("Element");
    auto* rect = go.AddComponent<RectTransform>();
    auto* group = go.AddComponent<CanvasGroup>();
    auto* image = go.AddComponent<UiImage>();
    auto* slider = go.AddComponent<Slider>();
    GameObject& label = world.CreateObject("Label");
    auto* text = label.AddComponent<Text>();
    std::vector<float> sliderValues;
    slider->onValueChanged.AddListener([&](float v) { sliderValues.push_back(v); });
    TweenAnchoredPositionX(*rect, 40, 0.2f);
    TweenAnchoredPositionY(*rect, -10, 0.2f);
    TweenAlpha(*group, 0.25f, 0.2f);
    TweenFillAmount(*image, 0.5f, 0.2f);
    TweenValue(*slider, 0.8f, 0.2f);
    TweenColorAlpha(*text, 0, 0.2f);
    // 8 steps are about 0.13 s, still inside the 0.2 s tweens, so alpha must lie strictly between
    // its start and its end.
    StepFor(world, 0.1f);
    EXPECT_GT(group->alpha, 0.25f);
    EXPECT_LT(group->alpha, 1.0f);
    StepFor(world, 0.2f);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.x, 40);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.y, -10);
    EXPECT_FLOAT_EQ(group->alpha, 0.25f);
    EXPECT_FLOAT_EQ(image->fillAmount, 0.5f);
    EXPECT_FLOAT_EQ(slider->value, 0.8f);
    EXPECT_FLOAT_EQ(text->color.a, 0);
    // Fatal on purpose, because back() on an empty vector is undefined.
    ASSERT_FALSE(sliderValues.empty());
    EXPECT_FLOAT_EQ(sliderValues.back(), 0.8f);
}

TEST(InterfaceTweensTest, TweenOfADestroyedComponentEndsQuietly) {
    World world;
    GameObject& go = world.CreateObject("Element");
    auto* group = go.AddComponent<CanvasGroup>();
    TweenAlpha(*group, 0, 0.5f);
    StepFor(world, 0.1f);
    world.Destroy(&go);
    StepFor(world, 0.6f); // would touch freed memory if the tween outlived its target (asan)
    EXPECT_EQ(world.Find("Element"), nullptr);
}

TEST(PanelFaderTest, FadesOutAndBackIn) {
    World world;
    GameObject& go = world.CreateObject("Panel");
    auto* group = go.AddComponent<CanvasGroup>();
    auto* fader = go.AddComponent<PanelFader>();
    fader->group.Reset(group);
    world.Step(1.0 / 60);
    fader->Toggle();
    EXPECT_FALSE(group->blocksRaycasts); // at once, so a half-faded panel takes no clicks
    // Waits by the fader's own duration, so a changed default does not break the test.
    StepFor(world, fader->duration);
    EXPECT_FLOAT_EQ(group->alpha, 0);
    fader->Toggle();
    StepFor(world, fader->duration);
    EXPECT_FLOAT_EQ(group->alpha, 1);
    EXPECT_TRUE(group->blocksRaycasts);
    EXPECT_TRUE(group->interactable);
}

} // namespace
} // namespace engine
