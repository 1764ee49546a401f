#!/usr/bin/env bash
# Builds everything and runs every test: the core's tables, the windows, the real programs under
# a private X server and a private print server, the package, the Windows build under Wine and
# the fuzzer. The tests never touch the machine's own drop file or printers.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
# In continuous integration (CI=true) every compiler warning is an error.
werror=OFF
[ "${CI:-}" != true ] || werror=ON
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DBRIEFLET_WERROR="$werror"
cmake --build build --parallel
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 900
