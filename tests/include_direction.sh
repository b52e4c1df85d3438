#!/usr/bin/env bash
# Includes run one way: shell -> screens -> kit -> controller/creation -> services/platform ->
# model. Lists every include of a floor above its own and fails when there is one.
set -uo pipefail
src=${1:?usage: include_direction.sh SRC_DIR}

# folder: the floors it must not include
rules=(
    "model:controller creation services platform kit screens shell"
    "services:controller creation kit screens shell"
    "platform:controller creation kit screens shell"
    "controller:kit screens shell"
    "creation:kit screens shell"
    "kit:screens shell"
    "screens:shell"
)

status=0
for rule in "${rules[@]}"; do
    folder=${rule%%:*}
    pattern=$(tr ' ' '|' <<<"${rule#*:}")
    if found=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($pattern)/" \
                   "$src/$folder" 2>/dev/null); then
        echo "$folder/ includes a floor above it:"
        echo "$found"
        status=1
    fi
done
[[ $status == 0 ]] && echo "include direction holds"
exit $status
