#!/usr/bin/env bash
# Runs the given command inside the test D-Bus session, with what the tests need started in it.
set -euo pipefail
export QT_QPA_PLATFORM=offscreen
# One UTF-8 locale whatever the machine's, for the tests and every program they start.
export LC_ALL=C.UTF-8
unset LANGUAGE

# GIO's own files only: no gvfs daemon on the tests' bus, and no gvfs mount in the scratch
# folder that would keep it from being removed.
export GIO_USE_VFS=local GVFS_DISABLE_FUSE=1

scratch=$(mktemp -d)
# Cleaning up never changes the verdict: the status is the command's.
cleanup() {
    local status=$?
    rm -rf "$scratch" 2>/dev/null || echo "test-session: could not remove $scratch" >&2
    exit "$status"
}
trap cleanup EXIT

# The keyring daemon wants a private runtime directory for its control socket.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -w "${XDG_RUNTIME_DIR}" ]; then
    export XDG_RUNTIME_DIR="$scratch/run"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
fi

export HALVEA_TEST_PROMPTER=org.halvea.TestPrompter
test_prompter=$HALVEA_TEST_PROMPTER

# Asks the owner only: a call to an unowned name would make the bus start a second daemon.
secret_service_ready() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null |
        grep -q true || return 1
    gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets \
        --method org.freedesktop.Secret.Service.ReadAlias default 2>/dev/null | grep -q "/collection/"
}

# A Secret Service for the tests: GNOME Keyring with a fresh "login" collection, unlocked by its
# password "test", kept in the scratch directory so that the user's own keyrings stay untouched.
# Its unlock prompts go to a bus name that only a test may own, never to a real prompter window.
# Anything the bus starts on demand also keeps to the scratch directory.
start_keyring() {
    command -v gnome-keyring-daemon >/dev/null || return 1
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.UpdateActivationEnvironment \
        "{'XDG_DATA_HOME': '$scratch/data', 'XDG_RUNTIME_DIR': '$XDG_RUNTIME_DIR', 'GNOME_KEYRING_TEST_PROMPTER': '$test_prompter', 'GIO_USE_VFS': 'local', 'GVFS_DISABLE_FUSE': '1'}" \
        >/dev/null
    local line
    while IFS= read -r line; do
        case "$line" in *=*) export "${line?}" ;; esac
    done < <(printf 'test' | XDG_DATA_HOME="$scratch/data" GNOME_KEYRING_TEST_PROMPTER="$test_prompter" \
        gnome-keyring-daemon --unlock --components=secrets --daemonize 2>/dev/null)
    # The daemon claims its bus name and makes the default collection after it returns; a loaded
    # machine may take a while.
    for _ in $(seq 600); do
        secret_service_ready && return 0
        sleep 0.05
    done
    return 1
}

# Tests write to and delete from the keyring only when it is this one, never a user's own.
if start_keyring; then
    export HALVEA_TEST_KEYRING=1
else
    echo "test-session: no Secret Service (gnome-keyring-daemon) available" >&2
fi

"$@"
