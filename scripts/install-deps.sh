#!/usr/bin/env bash
# Installs the Debian packages Quivvel needs to build, run and test, skipping what is there.
# Usage: scripts/install-deps.sh [run|test]   (default: test, which is a superset of run)
set -euo pipefail

purpose=${1:-test}

# Enough for the release preset: the program without tests or benchmarks.
build_packages=(
    g++ cmake pkg-config
    libjpeg62-turbo-dev libpng-dev zlib1g-dev
    qt6-base-dev qt6-base-dev-tools
    fonts-dejavu-core fonts-liberation2
)
test_packages=(
    libgtest-dev libbenchmark-dev
    xvfb xauth openbox xdotool x11-utils wmctrl imagemagick time xclip
    libmpfr-dev
    clang libclang-rt-14-dev
    desktop-file-utils appstream
    dpkg-dev file man-db groff-base
    python3-numpy libxml2-utils librsvg2-bin pngcheck python3-pil ffmpeg
    bash-completion zsh fish
)

wanted=("${build_packages[@]}")
if [ "$purpose" = test ]; then
    wanted+=("${test_packages[@]}")
fi

missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
