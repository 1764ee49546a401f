#!/usr/bin/env bash
# Cross-builds both programs for 64-bit and 32-bit Windows with mingw-w64 and makes their
# packages, as a packager would: the installers (cpack -G NSIS) and the portable archives
# (cpack -G ZIP), in WORK_DIR/win64 and WORK_DIR/win32. A build folder left by an earlier run is
# built again where its sources changed. Fails unless each archive holds exactly the two programs,
# built for its processor, and the licence; prints the packages' sizes.
# Usage: build_packages.sh CMAKE CPACK SOURCE_DIR WORK_DIR VERSION [CMAKE_OPTION...]
# The options go to the configure step of both builds.
set -euo pipefail
cmake=$1 cpack=$2 source=$3 work=$4 version=$5
shift 5

mkdir -p "$work"

build() {
    local flavour=$1 processor=$2 dir=$work/$1
    shift 2
    "$cmake" -S "$source" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-$processor.cmake" "$@" >"$dir.log" 2>&1 &&
        "$cmake" --build "$dir" --parallel 3 >>"$dir.log" 2>&1 &&
        (cd "$dir" && rm -f Brieflet-*.exe Brieflet-*.zip && "$cpack" -G NSIS && "$cpack" -G ZIP) >>"$dir.log" 2>&1
}

build win64 x86_64 "$@" &
build64=$!
build win32 i686 "$@" &
build32=$!
failed=0
wait "$build64" || { cat "$work/win64.log"; echo "FAIL: the 64-bit build or its packages failed" >&2; failed=1; }
wait "$build32" || { cat "$work/win32.log"; echo "FAIL: the 32-bit build or its packages failed" >&2; failed=1; }
[ "$failed" = 0 ] || exit 1

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

check() {
    local flavour=$1 machine=$2 dir=$work/$1 name listing files
    name=Brieflet-$version-$flavour
    [ -f "$dir/$name.exe" ] || fail "cpack -G NSIS made no $name.exe"
    [ -f "$dir/$name.zip" ] || fail "cpack -G ZIP made no $name.zip"
    file -b "$dir/$name.exe" | grep -q '^PE32.*(GUI)' || fail "$name.exe is not a Windows program: $(file -b "$dir/$name.exe")"

    # The archive unpacks into one folder named after it, with nothing else in it.
    listing=$("$cmake" -E tar tf "$dir/$name.zip" | grep -v '/$' | sort | tr '\n' ' ')
    files="$name/Brieflet.exe $name/Briefpen.exe $name/LICENSE.txt "
    [ "$listing" = "$files" ] || fail "$name.zip holds \"$listing\", not \"$files\""
    rm -rf "$dir/unpacked"
    mkdir -p "$dir/unpacked"
    (cd "$dir/unpacked" && "$cmake" -E tar xf "$dir/$name.zip")
    for program in Brieflet Briefpen; do
        file -b "$dir/unpacked/$name/$program.exe" | grep -q "^$machine (GUI) .*MS Windows" ||
            fail "$program.exe in $name.zip is $(file -b "$dir/unpacked/$name/$program.exe")"
    done
    cmp -s <(tr -d '\r' <"$dir/unpacked/$name/LICENSE.txt") "$source/LICENSE" ||
        fail "LICENSE.txt in $name.zip is not the project's licence"
    grep -q $'\r$' "$dir/unpacked/$name/LICENSE.txt" || fail "LICENSE.txt in $name.zip has no Windows line ends"
    echo "$name.exe: $(stat -c %s "$dir/$name.exe") bytes, $name.zip: $(stat -c %s "$dir/$name.zip") bytes"
}

check win64 "PE32+ executable"
check win32 "PE32 executable"
echo "PASS"
