#!/usr/bin/env bash
# Cross-builds both programs for 64-bit and 32-bit Windows with mingw-w64 and makes their
# packages, as a packager would: the installers (cpack -G NSIS) and the portable archives
# (cpack -G ZIP), in WORK_DIR/win64 and WORK_DIR/win32. A build folder left by an earlier run is
# built again where its sources changed. Fails unless each archive holds exactly the two programs,
# built for its processor, and the licence, and unless the installer and both programs carry the
# project's icon and version (the installer also its publisher and copyright); prints the
# packages' sizes.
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

# Fails unless every image of the icon file $1 is in the Windows program $2 as it is.
carries_icon() {
    python3 - "$1" "$2" <<'EOF'
import sys
icon, program = (open(path, "rb").read() for path in sys.argv[1:])
for i in range(int.from_bytes(icon[4:6], "little")):
    entry = icon[6 + 16 * i:22 + 16 * i]
    size, offset = int.from_bytes(entry[8:12], "little"), int.from_bytes(entry[12:16], "little")
    if icon[offset:offset + size] not in program:
        sys.exit(1)
EOF
}

# The version information of the Windows program $2, as the resource compiler $1 reads it back.
version_values() {
    "$1" -J coff -i "$2" -O rc | grep -E '^ *VALUE "' | sed 's/^ *//'
}

check() {
    local flavour=$1 machine=$2 windres=$3 dir=$work/$1 name listing files values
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
    # The icon and version in the installer and in the programs ("Apps and features" shows
    # Brieflet.exe's icon).
    for program in "$name.exe" "unpacked/$name/Brieflet.exe" "unpacked/$name/Briefpen.exe"; do
        carries_icon "$source/resources/icon.ico" "$dir/$program" || fail "$program does not carry the project's icon"
        values=$(version_values "$windres" "$dir/$program") || fail "$program carries no version information"
        for value in "\"FileVersion\", \"$version\"" "\"ProductVersion\", \"$version\"" '"ProductName", "Brieflet"'; do
            grep -qxF "VALUE $value" <<<"$values" || fail "$program's version information lacks $value: $values"
        done
    done
    values=$(version_values "$windres" "$dir/$name.exe")
    for value in '"CompanyName", "The Brieflet developers"' \
                 "\"LegalCopyright\", \"$(grep -m1 '^Copyright ' "$source/LICENSE")\""; do
        grep -qxF "VALUE $value" <<<"$values" || fail "$name.exe's version information lacks $value: $values"
    done
    echo "$name.exe: $(stat -c %s "$dir/$name.exe") bytes, $name.zip: $(stat -c %s "$dir/$name.zip") bytes"
}

check win64 "PE32+ executable" x86_64-w64-mingw32-windres
check win32 "PE32 executable" i686-w64-mingw32-windres
echo "PASS"
