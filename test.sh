#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. The argument names a CMake preset
# (CMakePresets.json): "default", or "sanitize" for AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")"
preset=${1:-default}
source scripts/packages.sh
halvea_install_packages

cmake --preset "$preset"
cmake --build --preset "$preset"

# The tests run inside their own D-Bus session.
dbus-run-session -- scripts/test-session.sh ctest --preset "$preset" -j"$(nproc)"
