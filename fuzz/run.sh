#!/usr/bin/env bash
# Runs the libFuzzer targets built by the fuzz preset, each for a bounded time, on a corpus seeded
# from content/ and the test fixtures. Fails on the first target that finds a crash, a leak, an
# input slower than 10 s or one allocating past 1 GB; the input is kept in build-fuzz/artifacts/.
#
#   fuzz/run.sh [SECONDS] [TARGET...]      default: 20 seconds each, every target
#   e.g. fuzz/run.sh 3600 image sound      an hour each for two targets
# What a run finds new is kept in build-fuzz/corpus/<target>/ and used by the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(scene_reader settings image sound gltf obj scenario)

seeds_for() {
    case $1 in
    scene_reader) echo content/scenes content/templates ;;
    settings) echo fuzz/seeds/settings ;;
    image) echo content/textures ;;
    sound) echo content/sounds ;;
    gltf) echo content/meshes ;;
    obj) echo tests/engine/nav/content/meshes ;;
    scenario) echo tests/scenarios ;;
    *) echo "unknown fuzz target '$1'" >&2; return 1 ;;
    esac
}
dictionary_for() {
    case $1 in
    scene_reader) echo fuzz/dictionaries/scene.dict ;;
    *) echo "fuzz/dictionaries/$1.dict" ;;
    esac
}

mkdir -p build-fuzz/artifacts
for target in "${targets[@]}"; do
    seeds=$(seeds_for "$target")
    corpus=build-fuzz/corpus/$target
    mkdir -p "$corpus"
    echo "== fuzzing $target for ${seconds}s (seeds: $seeds)"
    log=build-fuzz/artifacts/$target.log
    set +e
    # shellcheck disable=SC2086  # the seed folders are separate arguments
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} SDL_AUDIODRIVER=dummy \
        "build-fuzz/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -malloc_limit_mb=1024 -max_len=262144 -print_final_stats=1 -dict="$(dictionary_for "$target")" \
        -artifact_prefix="build-fuzz/artifacts/${target}-" "$corpus" $seeds >"$log" 2>&1
    status=$?
    set -e
    grep -E "^#[0-9]+[[:space:]]+DONE|^stat::number_of_executed_units|^stat::peak_rss_mb" "$log" | tr '\n' ' ' || true
    echo
    if [ "$status" -ne 0 ]; then
        tail -n 40 "$log" >&2
        echo "fuzz target $target failed (exit $status); the input is in build-fuzz/artifacts/, the log in $log" >&2
        exit 1
    fi
done
echo "fuzzing: ${#targets[@]} targets ran ${seconds}s each without a finding"
