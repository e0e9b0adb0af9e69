# Shared set-up of ./play and ./test: install missing Debian packages, then configure and build.
# Sourced, not run.

ZORVIK_PACKAGES=(
  cmake ninja-build g++ pkg-config
  nlohmann-json3-dev libbullet-dev librecast-dev
  libsdl2-dev libsdl2-mixer-dev libgl-dev libegl-dev libgles-dev libgl1-mesa-dri libstb-dev fonts-dejavu-core
  xvfb xauth
  libgtest-dev libgmock-dev libbenchmark-dev
)
# Only .ci/run needs these: python3 for the include layering check, clang and its runtime
# (libFuzzer, the sanitizers) for the fuzz preset.
ZORVIK_CI_PACKAGES=(python3 clang libclang-rt-14-dev clang-format-14)

# zorvik_install_packages [more packages...]: the game's packages plus any given.
zorvik_install_packages() {
  local missing=()
  for pkg in "${ZORVIK_PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# zorvik_build PRESET [extra cmake args...]
zorvik_build() {
  local preset=$1; shift
  local extra=()
  [ "${CI:-}" = "true" ] && extra+=(-DZORVIK_WERROR=ON)
  cmake --preset "$preset" "${extra[@]}" "$@" >/dev/null
  cmake --build --preset "$preset"
}
