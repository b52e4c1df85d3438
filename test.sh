#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
halvea_install_packages

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build

# The tests run inside their own D-Bus session.
dbus-run-session -- scripts/test-session.sh ctest --test-dir build --output-on-failure -j"$(nproc)"
