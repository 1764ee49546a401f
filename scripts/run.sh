#!/usr/bin/env bash
# Installs what is missing for building and running, builds the two programs, and starts the
# composer; when it ends, starts the reader, which shows the message just left (or ends silently
# when none was saved).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run
# Without the tests, which need packages of their own; scripts/test.sh turns them on again.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build build --parallel
build/bin/briefpen || true
exec build/bin/brieflet
