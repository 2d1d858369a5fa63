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
    dpkg-dev file man-db groff-base lintian
    python3-numpy libxml2-utils librsvg2-bin pngcheck python3-pil ffmpeg
    bash-completion zsh fish
    slurm-wlm munge parallel
    python3-distributed  # the Dask example of docs/clusters.md, on a LocalCluster
    locales
    pybind11-dev python3-dev python3-pytest
    python3-numba  # bench/python_bench.py only: the recipe the module is compared with
)
# The tests that prove the program ignores the process's locale need one with a decimal comma.
test_locales=(de_DE.UTF-8)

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

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# localedef compiles a locale into the archive that setlocale reads, with no need to edit
# /etc/locale.gen; `locale -a` spells them in lower case without the hyphen.
if [ "$purpose" = test ]; then
    for name in "${test_locales[@]}"; do
        listed=${name/%UTF-8/utf8}
        if ! locale -a | grep -qx "$listed"; then
            echo "Generating the locale $name"
            "${sudo_cmd[@]}" localedef -i "${name%%.*}" -f UTF-8 "$name"
        fi
    done
fi
