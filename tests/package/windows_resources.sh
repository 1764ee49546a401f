#!/usr/bin/env bash
# Compiles the Windows resource scripts as the Windows build does and checks what they carry: the
# shared icon and the project's version, in numbers and in text.
#
# usage: windows_resources.sh WINDRES RESOURCE_DIR WORK_DIR VERSION
set -euo pipefail

windres=$1
dir=$2
work=$3
version=$4
IFS=. read -r major minor patch <<<"$version"

fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work"
for program in brieflet briefpen; do
    "$windres" -O coff -DBRIEFLET_VERSION="$version" -DBRIEFLET_VERSION_MAJOR="$major" \
        -DBRIEFLET_VERSION_MINOR="$minor" -DBRIEFLET_VERSION_PATCH="$patch" \
        -i "$dir/$program.rc" -o "$work/$program.res.o" || fail "$program.rc does not compile"
    "$windres" -J coff -i "$work/$program.res.o" -O rc >"$work/$program.dump.rc"
    exe=${program^}.exe
    grep -q 'RT_GROUP_ICON' "$work/$program.dump.rc" || fail "$program.rc carries no icon"
    grep -Eq "FILEVERSION $major, $minor, $patch, 0" "$work/$program.dump.rc" || fail "$program.rc: FILEVERSION"
    for value in "FileVersion\", \"$version\"" "ProductVersion\", \"$version\"" \
                 "ProductName\", \"Brieflet\"" "OriginalFilename\", \"$exe\"" "FileDescription\", \""; do
        grep -qF "VALUE \"$value" "$work/$program.dump.rc" || fail "$program.rc lacks $value"
    done
done
