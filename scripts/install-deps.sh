#!/usr/bin/env bash
# Installs the Debian packages the game, its tools, its content build and its
# tests need. Does nothing when they are all there.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  # the game
  libsdl2-dev libgl-dev libgl1-mesa-dri libopenal-dev libvorbis-dev libogg-dev libpng-dev zlib1g-dev
  libfreetype-dev libx11-dev libxi-dev
  # players' song folders: stems in any format, resampling, zipped folders
  libsndfile1-dev libsamplerate0-dev libzip-dev
  # practice: the tracks slowed down with their pitch kept
  librubberband-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev python3 xvfb xauth xdotool libxtst-dev x11-utils x11-apps imagemagick desktop-file-utils
  # a real sound server for the tests: a private PulseAudio with a null sink
  pulseaudio pulseaudio-utils libpulse-dev
  # the content pack
  librsvg2-bin fluidsynth fluid-soundfont-gm fonts-dejavu-core fonts-comfortaa fonts-lobster fonts-yanone-kaffeesatz sox
  # the Debian package, the store metadata and the manual page
  dpkg-dev debhelper lintian appstream man-db
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
