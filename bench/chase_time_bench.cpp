// How long a chase gives the player: headless, seeded runs of the house ("GamePlayTQ") in which a
// bot cat stands somewhere in each room (a seeded spot within a metre of the room's point) while
// Hexmora starts from each of its day start positions.
// Two ways a chase starts:
//   noise  - the cat makes a noise at once (a thrown thing landing): Hexmora comes from afar;
//   sight  - Hexmora wanders until it sees the cat (within 5 units, walls do not block it).
// The cat then freezes, as a new player does. Each run prints nothing; the summary gives, per way,
// the median and quartiles of the time from the chase's start to the catch, the runs never caught
// (a locked room, an unreachable spot) and how many of the caught runs left time enough to walk to
// the nearest hiding place (straight-line distance at the cat's walk speed; a lower bound).
//
//   build/bench/chase_time_bench [--seeds N (default 4)] [--sight-limit S (default 90)]
#include "engine/app/EngineTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/NavigationWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/SceneManager.h"
#include "game/GameTypes.h"
#include "game/enemy/Hexmora.h"
#include "game/gameplay/FirstPersonController.h"
#include "game/gameplay/GameManager.h"
#include "game/interaction/BedHideArea.h"
#include "game/interaction/HideSpot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

using namespace engine;
using zorvik::Hexmora;

constexpr double kFrame = 1.0 / 60;
constexpr double kCatchLimit = 60; // a chase not ended by then counts as never caught

struct Room {
    const char* name;
    float x, z;
};
// A floor point in each room of the house, clear of the furniture.
const Room kRooms[] = {
    {"Hall", 3.0f, 2.0f},        {"Bedroom One", -5.0f, 6.0f}, {"Bathroom", 1.5f, 6.0f},
    {"Bedroom Two", 5.0f, 6.0f}, {"Kitchen", -5.0f, -2.0f},    {"Living Room", -1.0f, -1.5f},
    {"Storage", 5.0f, -1.5f},    {"Lift Room", -5.5f, -8.0f},  {"Study", 2.0f, -7.5f},
};

enum class Start { Noise, Sight };

struct Run {
    bool chased = false;
    bool caught = false;
    double seconds = 0;    // chase start to catch
    double toHideSpot = 0; // walking time to the nearest hiding place from where the cat stood
};

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    double at = p * static_cast<double>(v.size() - 1);
    size_t lo = static_cast<size_t>(std::floor(at)), hi = static_cast<size_t>(std::ceil(at));
    return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

double NearestHidingSeconds(World& world, Vec3 at, float walkSpeed) {
    float best = 1e9f;
    auto consider = [&](Vec3 p) { best = std::min(best, std::hypot(p.x - at.x, p.z - at.z)); };
    for (zorvik::HideSpot* spot : world.FindObjectsOfType<zorvik::HideSpot>()) consider(spot->transform().position());
    for (zorvik::BedHideArea* bed : world.FindObjectsOfType<zorvik::BedHideArea>())
        consider(bed->transform().position());
    return walkSpeed > 0 ? best / walkSpeed : 0;
}

Run Play(const std::filesystem::path& data, uint32_t seed, const Room& room, int day, Start start, double sightLimit) {
    WorldOptions options;
    options.seed = seed;
    options.dataDirectory = data;
    World world(options);
    // Only trouble is worth printing: a warning or an error says the run may not be what it seems.
    world.log().AddSink([](const LogRecord& r) {
        if (r.level != LogLevel::Info) std::fprintf(stderr, "  [log] %s\n", r.message.c_str());
    });
    Run run;
    if (!world.scenes().LoadBuildList() || !world.scenes().LoadSceneImmediate("GamePlayTQ")) {
        std::fprintf(stderr, "could not load GamePlayTQ\n");
        std::exit(2);
    }
    world.Step(kFrame);
    zorvik::GameManager* manager = zorvik::GameManager::instance.Get();
    Hexmora* enemy = Hexmora::instance.Get();
    if (!manager || !enemy || !manager->PlayerTransform()) {
        std::fprintf(stderr, "the house has no play controller, player or Hexmora\n");
        std::exit(2);
    }
    // The day's start position, as a day transition would place it.
    enemy->ResetForDay(day);
    Transform& cat = *manager->PlayerTransform();
    // Each seed stands the cat somewhere else near the room's point, up to a metre off.
    Vec3 wanted{room.x + world.random().RangeFloat(-1, 1), 0, room.z + world.random().RangeFloat(-1, 1)};
    NavMeshHit floor = NavigationWorld::Of(world).SamplePosition(wanted, 2);
    Vec3 at = floor.found ? floor.position : wanted;
    cat.SetPosition({at.x, 0.57f, at.z});
    if (auto* body = cat.gameObject().GetComponent<Rigidbody>()) body->velocity = {};
    float walk = 3.2f;
    if (auto* controller = cat.gameObject().GetComponent<zorvik::FirstPersonController>()) walk = controller->walkSpeed;
    run.toHideSpot = NearestHidingSeconds(world, at, walk);
    world.Step(kFrame);

    if (start == Start::Noise) enemy->OnSoundHeard(cat.position());
    double limit = start == Start::Noise ? 0 : sightLimit;
    double t = 0;
    while (!enemy->isChasing && t < limit) {
        world.Step(kFrame);
        t += kFrame;
    }
    if (!enemy->isChasing) return run;
    run.chased = true;
    double chase = 0;
    while (enemy->CurrentState() != Hexmora::AIState::Attack && chase < kCatchLimit) {
        world.Step(kFrame);
        chase += kFrame;
    }
    run.caught = enemy->CurrentState() == Hexmora::AIState::Attack;
    run.seconds = chase;
    return run;
}

void SummariseRooms(const std::vector<Run>& runs, int seeds) {
    // Runs are stored seed by seed, room by room, five enemy starts each.
    std::printf("noise, by the cat's room (median s to the catch, caught of %d):", seeds * 5);
    for (size_t room = 0; room < std::size(kRooms); ++room) {
        std::vector<double> times;
        for (size_t i = 0; i < runs.size(); ++i)
            if ((i / 5) % std::size(kRooms) == room && runs[i].caught) times.push_back(runs[i].seconds);
        std::printf("%s %s %.1f (%zu)", room ? "," : "", kRooms[room].name, Percentile(times, 0.5), times.size());
    }
    std::printf("\n");
    std::printf("noise, by Hexmora's start (median s to the catch, caught of %d):",
                seeds * static_cast<int>(std::size(kRooms)));
    for (size_t day = 0; day < 5; ++day) {
        std::vector<double> times;
        for (size_t i = 0; i < runs.size(); ++i)
            if (i % 5 == day && runs[i].caught) times.push_back(runs[i].seconds);
        std::printf("%s day %zu %.1f (%zu)", day ? "," : "", day + 1, Percentile(times, 0.5), times.size());
    }
    std::printf("\n");
}

void Summarise(const char* way, const std::vector<Run>& runs) {
    std::vector<double> times;
    int chased = 0, enough = 0;
    for (const Run& r : runs) {
        chased += r.chased;
        if (!r.caught) continue;
        times.push_back(r.seconds);
        if (r.seconds > r.toHideSpot) ++enough;
    }
    std::printf("%-5s %3zu runs, %3d chased, %3zu caught: chase start to catch median %.2f s "
                "(quartiles %.2f .. %.2f, min %.2f, max %.2f); %d of the caught had time to walk to a hiding place\n",
                way, runs.size(), chased, times.size(), Percentile(times, 0.5), Percentile(times, 0.25),
                Percentile(times, 0.75), times.empty() ? 0 : *std::min_element(times.begin(), times.end()),
                times.empty() ? 0 : *std::max_element(times.begin(), times.end()), enough);
}

} // namespace

int main(int argc, char** argv) {
    int seeds = 4;
    double sightLimit = 90;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seeds") && i + 1 < argc) seeds = std::clamp(std::atoi(argv[++i]), 1, 100);
        else if (!std::strcmp(argv[i], "--sight-limit") && i + 1 < argc)
            sightLimit = std::clamp(std::atof(argv[++i]), 1.0, 600.0);
        else {
            std::fprintf(stderr, "usage: chase_time_bench [--seeds N] [--sight-limit S]\n");
            return 2;
        }
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    RegisterEngineTypes();
    zorvik::RegisterGameTypes();
    std::error_code ec;
    std::filesystem::path data = std::filesystem::temp_directory_path() /
                                 ("chase_time_bench-" + std::to_string(::getpid()));

    std::vector<Run> noise, sight;
    for (uint32_t seed = 1; seed <= static_cast<uint32_t>(seeds); ++seed)
        for (const Room& room : kRooms)
            for (int day = 0; day < 5; ++day) {
                noise.push_back(Play(data, seed, room, day, Start::Noise, sightLimit));
                sight.push_back(Play(data, seed * 1000 + 7, room, day, Start::Sight, sightLimit));
            }
    std::filesystem::remove_all(data, ec);
    std::printf("chase_time_bench: %d seeds x %zu rooms x 5 enemy starts, the cat frozen where it stands\n", seeds,
                std::size(kRooms));
    Summarise("noise", noise);
    Summarise("sight", sight);
    SummariseRooms(noise, seeds);
    return 0;
}
