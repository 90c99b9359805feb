#!/usr/bin/env bash
# Runs every test of a build made by scripts/build.sh. Windowed tests run under Xvfb.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${VANTREL_BUILD_DIR:-"$root/build"}

cd "$build_dir"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$(nproc)"
