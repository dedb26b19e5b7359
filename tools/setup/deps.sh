#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with.
# Skips apt-get entirely when everything is already present.
set -euo pipefail

VELOR_PACKAGES=(
  g++ cmake ninja-build pkg-config ccache lld
  clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev
  qtbase5-dev qttranslations5-l10n
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev libavfilter-dev
  libboost-dev libboost-thread-dev libboost-system-dev libboost-filesystem-dev
  libboost-iostreams-dev libboost-date-time-dev libboost-chrono-dev
  libjsoncpp-dev libcurl4-openssl-dev libunwind-dev libzip-dev
  libx11-dev libxcb1-dev libxcb-shm0-dev libxcb-shape0-dev libxcb-screensaver0-dev libxext-dev libxss-dev
  libpulse-dev libasound2-dev libfontconfig-dev
  xvfb xauth xdotool openbox trayer pulseaudio pulseaudio-utils dbus-daemon ffmpeg sox curl fonts-wqy-microhei
)

missing=()
for p in "${VELOR_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install packages" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
