// Scene load time against the object count: read, build and tear down a generated scene of n
// objects, flat and as template copies. The load should grow linearly: the time per object, the
// last column, should stay about the same from 12,500 to 200,000 objects.
//
//   build/bench/scene_load_bench [benchmark flags]
#include "engine/app/EngineTypes.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace engine;

// A private content folder with scenes/Flat<n>.json and scenes/Copies<n>.json; removed at exit.
class GeneratedContent {
public:
    GeneratedContent() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorvik-scene-load-XXXXXX").string();
        if (::mkdtemp(pattern.data())) root_ = pattern;
        std::filesystem::create_directories(root_ / "scenes");
        std::filesystem::create_directories(root_ / "templates");
        // A crate of three objects: a body with a collider and two boards.
        Write("templates/Crate.json", R"({"objects": [{"id": "crate", "name": "Crate",
            "components": [{"type": "BoxCollider", "fields": {"size": [1, 1, 1]}}],
            "children": [{"id": "lid", "name": "Lid", "position": [0, 0.5, 0]},
                         {"id": "base", "name": "Base", "position": [0, -0.5, 0]}]}]})");
    }
    ~GeneratedContent() {
        std::error_code ec;
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    }
    const std::filesystem::path& root() const { return root_; }

    // The scene's name; written once per size.
    std::string Scene(bool copies, int objects) {
        // Built by appending: GCC 12 misreports "x" + std::string as an overlapping copy at -O3.
        std::string name(copies ? "Copies" : "Flat");
        name.append(std::to_string(objects));
        std::filesystem::path file = root_ / "scenes" / (name + ".json");
        if (std::filesystem::exists(file)) return name;
        std::string text = "{\"objects\": [\n";
        int count = copies ? objects / 3 : objects;
        for (int i = 0; i < count; ++i) {
            std::string position;
            position.append("[")
                .append(std::to_string(i % 100))
                .append(", 0, ")
                .append(std::to_string(i / 100))
                .append("]");
            if (copies) {
                text.append(R"({"template": "templates/Crate.json", "id": "c)").append(std::to_string(i));
                text.append(R"(", "position": )").append(position).append("}");
            } else {
                text.append(R"({"id": "o)").append(std::to_string(i)).append(R"(", "name": "Box", "position": )");
                text.append(position).append(R"(, "components": [{"type": "BoxCollider"}]})");
            }
            text.append(i + 1 < count ? ",\n" : "\n");
        }
        text.append("]}\n");
        Write("scenes/" + name + ".json", text);
        return name;
    }

private:
    void Write(const std::string& path, const std::string& text) { std::ofstream(root_ / path) << text; }
    std::filesystem::path root_;
};

GeneratedContent& Content() {
    static GeneratedContent content;
    return content;
}

void LoadScene(benchmark::State& state, bool copies) {
    const int objects = static_cast<int>(state.range(0));
    const std::string name = Content().Scene(copies, objects);
    for (auto _ : state) {
        WorldOptions options;
        options.contentDirectory = Content().root();
        auto world = std::make_unique<World>(options);
        world->scenes().SetBuildList({{name, "scenes/" + name + ".json"}});
        if (!world->scenes().LoadSceneImmediate(name)) {
            state.SkipWithError("the generated scene did not load");
            return;
        }
        benchmark::DoNotOptimize(world->objectCount());
        world.reset(); // the teardown a scene switch also pays
    }
    state.SetComplexityN(objects);
    // Seconds per object (printed with an SI prefix: "6u" is 6 microseconds).
    state.counters["per_object"] = benchmark::Counter(static_cast<double>(objects) *
                                                          static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LoadFlatScene(benchmark::State& state) { LoadScene(state, false); }
void BM_LoadTemplateCopies(benchmark::State& state) { LoadScene(state, true); }

BENCHMARK(BM_LoadFlatScene)
    ->Arg(12'500)
    ->Arg(50'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_LoadTemplateCopies)
    ->Arg(12'500)
    ->Arg(50'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv) {
    RegisterEngineTypes();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
