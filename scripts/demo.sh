#!/usr/bin/env bash
# Starts the console from a build tree. Later this also starts a local server peer and
# opens the console on an address book that lists it.
set -euo pipefail
build_dir=${1:-build}
exec "$build_dir/src/viewer/quorvane"
