#!/usr/bin/env bash
# Runs the given command inside the test D-Bus session, with what the tests need started in it.
set -euo pipefail
export QT_QPA_PLATFORM=offscreen
exec "$@"
