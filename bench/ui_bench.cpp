// Cost of the interface per frame: a 300-element canvas (panels of buttons, images and texts,
// three levels deep, under alpha groups) whose layout did not change, measured as one layout pass
// plus pointer routing (a move, and a press and release over a button), and the draw-list build
// the renderer's overlay pass adds. The goal is under 0.2 ms for layout and routing.
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/InterfaceSystem.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"

#include <benchmark/benchmark.h>

namespace {

using namespace engine;

struct Ui300 {
    World world;
    InterfaceSystem* ui = nullptr;
    int elements = 0;

    Ui300() {
        GameObject& root = world.CreateObject("Canvas");
        root.AddComponent<Canvas>();
        ui = &InterfaceSystem::Of(world);
        ui->SetScreenSize({1920, 1080});
        // 20 panels x (1 panel + 7 rows x 2 (button image + label)) = 300 elements.
        for (int p = 0; p < 20; ++p) {
            GameObject& panel = world.CreateObject("Panel", &root);
            auto* rt = panel.AddComponent<RectTransform>();
            rt->anchorMin = rt->anchorMax = {0, 0};
            rt->anchoredPosition = {40.0f + 60.0f * static_cast<float>(p), 360};
            rt->sizeDelta = {56, 700};
            panel.AddComponent<UiImage>();
            panel.AddComponent<CanvasGroup>()->alpha = 0.9f;
            ++elements;
            for (int r = 0; r < 7; ++r) {
                GameObject& row = world.CreateObject("Row", &panel);
                auto* rr = row.AddComponent<RectTransform>();
                rr->anchorMin = rr->anchorMax = {0.5f, 1};
                rr->anchoredPosition = {0, -40.0f - 90.0f * static_cast<float>(r)};
                rr->sizeDelta = {50, 80};
                row.AddComponent<UiImage>();
                row.AddComponent<Button>();
                GameObject& label = world.CreateObject("Label", &row);
                auto* lr = label.AddComponent<RectTransform>();
                lr->anchorMin = {0, 0};
                lr->anchorMax = {1, 1};
                lr->sizeDelta = {0, 0};
                label.AddComponent<Text>()->text = "Row";
                elements += 2;
            }
        }
        ui->UpdateLayout();
    }
};

void BM_LayoutAndRoutingUnchanged(benchmark::State& state) {
    Ui300 s;
    int clicks = 0;
    for (Button* b : s.world.FindObjectsOfType<Button>()) b->onClick.AddListener([&clicks] { ++clicks; });
    int frame = 0;
    for (auto _ : state) {
        s.ui->UpdateLayout();
        Vec2 p{60.0f + static_cast<float>(frame % 500), 900};
        if (frame % 2 == 0) s.ui->PointerDown(p);
        else s.ui->PointerUp(p);
        s.ui->PointerMove(p);
        ++frame;
    }
    benchmark::DoNotOptimize(clicks);
    state.counters["elements"] = static_cast<double>(s.ui->nodes().size());
}
BENCHMARK(BM_LayoutAndRoutingUnchanged)->Unit(benchmark::kMicrosecond);

void BM_FullFrameDispatch(benchmark::State& state) {
    Ui300 s;
    for (auto _ : state) s.ui->DispatchInterfaceEvents(s.world);
}
BENCHMARK(BM_FullFrameDispatch)->Unit(benchmark::kMicrosecond);

// Glyph layout for 140 labels dominates; the font is rasterised once before timing.
void BM_BuildDrawList(benchmark::State& state) {
    Ui300 s;
    UiDrawList list;
    s.ui->BuildDrawList(list);
    for (auto _ : state) {
        s.ui->BuildDrawList(list);
        benchmark::DoNotOptimize(list.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(list.vertices.size());
    state.counters["batches"] = static_cast<double>(list.batches.size());
}
BENCHMARK(BM_BuildDrawList)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
