#!/usr/bin/env bash
# Installs what is missing, builds and stages the program, then either starts it
# (no argument) or runs every test under a virtual X server ("test"; further
# arguments go to ctest, e.g. "test -R Adding" while working on one part).
set -euo pipefail
cd "$(dirname "$0")"
mode="${1:-run}"
[ $# -eq 0 ] || shift

packages=(
  g++ cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-image-formats-plugins libgl-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libsdl1.2-dev ffmpeg fontconfig fonts-dejavu-core fonts-arphic-uming
)
if [ "$mode" = test ]; then
  packages+=(libgtest-dev libxcb1-dev xvfb xauth x11-utils xdotool imagemagick procps)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

case "$mode" in
  run)
    cd build/stage
    exec "./Zelmo MTS Converter"
    ;;
  test)
    # A private home with the folders the program expects, and a recorder in
    # place of the power-off command so no test can switch the machine off.
    home="$PWD/build/testhome"
    rm -rf "$home"
    mkdir -p "$home/Documents" "$home/Desktop" "$home/runtime"
    chmod 700 "$home/runtime"
    export HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_HOME="$home/.config"
    export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb
    export ZELMO_POWEROFF_COMMAND="$PWD/tests/support/poweroff-recorder"
    export ZELMO_POWEROFF_LOG="$home/poweroff.log"
    # A random first display number keeps parallel test runs on one machine
    # from racing for the same free display; without -noreset the server resets
    # whenever its last client leaves and refuses a test that connects meanwhile.
    xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x1024x24 -noreset" \
      ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600 "$@"
    ;;
  *)
    echo "usage: bash setup.sh [test]" >&2
    exit 2
    ;;
esac
