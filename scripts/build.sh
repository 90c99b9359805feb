#!/usr/bin/env bash
# Installs what the build needs (Debian 12), downloads the third-party plug-in that the tests host,
# builds the plug-in, its tests and benchmarks, and installs "Orvane Vantrel.vst3" into ~/.vst3,
# where VST3 hosts look for plug-ins.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${VANTREL_BUILD_DIR:-"$root/build"}

packages=(
    build-essential cmake ninja-build pkg-config ccache
    juce-modules-source
    libgtest-dev
    xvfb xauth
    clang libclang-rt-14-dev
    ardour  # the DAW test runs the built plug-in in Debian's Ardour 7, headless
)

if [ "$(id -u)" -eq 0 ]; then sudo_cmd=(); else sudo_cmd=(sudo); fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    "${sudo_cmd[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The window is designed around the typeface Mulish, which the plug-in asks the system for by
# name. Debian does not package it: when it is missing, install it for this user from the npm
# registry (SIL Open Font Licence) into ~/.fonts. Nothing of it goes into the repository or bundle.
if ! fc-list : family 2>/dev/null | tr ',' '\n' | grep -qx "Mulish"; then
    if ! command -v npm >/dev/null || ! command -v fc-cache >/dev/null; then
        "${sudo_cmd[@]}" apt-get update
        DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends npm fontconfig
    fi
    font_tmp=$(mktemp -d)
    # Without the registry the plug-in still builds and runs; its text falls back to another font.
    if (cd "$font_tmp" && npm pack --silent @expo-google-fonts/mulish >/dev/null \
            && tar xzf expo-google-fonts-mulish-*.tgz); then
        mkdir -p "$HOME/.fonts"
        cp "$font_tmp"/package/*/Mulish_*.ttf "$HOME/.fonts/"
        fc-cache -f "$HOME/.fonts" >/dev/null
        echo "Installed the Mulish typeface into $HOME/.fonts"
    else
        echo "warning: could not fetch the Mulish typeface; text falls back to another font" >&2
    fi
    rm -rf "$font_tmp"
fi

# Tests host a real third-party VST3 from Debian's zam-plugins package. It is only downloaded
# here (never installed); the tests unpack it into a temporary folder.
third_party_dir="$build_dir/third-party"
if ! compgen -G "$third_party_dir/zam-plugins_*.deb" >/dev/null; then
    mkdir -p "$third_party_dir"
    # Run as root, apt would download as its sandbox user, who may not write into this folder.
    download_zam() { (cd "$third_party_dir" && apt-get download -o APT::Sandbox::User=root zam-plugins); }
    download_zam || { "${sudo_cmd[@]}" apt-get update && download_zam; }
fi

export CCACHE_SLOPPINESS=time_macros
cmake -S "$root" -B "$build_dir" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
    ${VANTREL_AAX_SDK_PATH:+-DVANTREL_AAX_SDK_PATH="$VANTREL_AAX_SDK_PATH"}
cmake --build "$build_dir" -j "$(nproc)"
cmake --install "$build_dir"
echo "Installed: $HOME/.vst3/Orvane Vantrel.vst3"
