#!/usr/bin/env bash
# Installs what is missing, builds and starts Halvea with the arguments given. A second start
# opens the running Halvea's window and ends.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
halvea_install_packages

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target halvea

exec build/src/halvea "$@"
