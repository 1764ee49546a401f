#!/usr/bin/env bash
# Builds every package twice, as two packagers would from two clones: in two folders of
# different depth, at different times (the first clone's files an hour older), with different
# time zones, umasks and locales, and SOURCE_DATE_EPOCH unset, so the build takes the time of
# the last commit. Each clone makes the Debian package and, when the mingw-w64 compilers and
# makensis are there, the 64-bit and 32-bit Windows installers and archives. Fails unless every
# package of the first is byte for byte the package of the second, and says where two differ:
# the member of the archive, or the first bytes.
# Usage: reproducible.sh CMAKE CPACK SOURCE_DIR WORK_DIR [CMAKE_OPTION...]
# The source must be a git checkout: its files as they stand (committed or not) are built.
set -euo pipefail
cmake=$1 cpack=$2 source=$3 work=$4
shift 4
unset SOURCE_DATE_EPOCH

fail() { echo "FAIL: $*" >&2; exit 1; }
command -v git >/dev/null && git -C "$source" rev-parse --git-dir >/dev/null 2>&1 ||
    fail "$source is not a git checkout"

rm -rf "$work"
mkdir -p "$work"

# clone NUMBER FOLDER: a clone of the checkout's history with its working files laid over it,
# each file's time now for the second, an hour ago for the first (a time ahead of the clock
# would keep the build from ending).
clone() {
    local dir=$2 stamp
    git clone -q --no-hardlinks "$source" "$dir"
    (cd "$source" && git ls-files -z -co --exclude-standard) |
        (cd "$source" && while IFS= read -r -d '' file; do [ -f "$file" ] && printf '%s\0' "$file"; done) |
        (cd "$source" && tar --null -T - -cf -) | tar -C "$dir" -xmf -
    stamp=$(($(date +%s) - (2 - $1) * 3600))
    find "$dir" -path "$dir/.git" -prune -o -exec touch -h -d "@$stamp" {} +
}

windows=no
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v i686-w64-mingw32-g++-posix >/dev/null &&
   command -v makensis >/dev/null; then
    windows=yes
fi

# build NUMBER: both clones' packages into $work/NUMBER/packages.
build() {
    local number=$1 root=$work/$1 src
    [ "$number" = 1 ] && src=$root/src || src=$root/a/much/longer/folder/src
    mkdir -p "$root/packages"
    clone "$number" "$src"
    configure_and_pack() {
        local name=$1 build=$root/build-$1 generators=$2
        shift 2
        "$cmake" -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "$@" \
            >"$build.log" 2>&1 &&
            "$cmake" --build "$build" --parallel 3 >>"$build.log" 2>&1 &&
            for generator in $generators; do
                (cd "$build" && "$cpack" -G "$generator") >>"$build.log" 2>&1 || return 1
            done &&
            find "$build" -maxdepth 1 -type f \( -name '*.deb' -o -name 'Brieflet-*.exe' -o -name 'Brieflet-*.zip' \) \
                -exec cp {} "$root/packages/" \; &&
            if [ "$name" != deb ]; then
                for program in Brieflet Briefpen; do
                    cp "$build/bin/$program.exe" "$root/packages/$program-$name.exe"
                done
            fi || { tail -40 "$build.log"; echo "FAIL: the $name build of clone $number" >&2; return 1; }
    }
    local pids=()
    configure_and_pack deb DEB -DCMAKE_INSTALL_PREFIX=/usr "$@" & pids+=($!)
    if [ "$windows" = yes ]; then
        configure_and_pack win64 "NSIS ZIP" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" "$@" & pids+=($!)
        configure_and_pack win32 "NSIS ZIP" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-i686.cmake" "$@" & pids+=($!)
    fi
    local failed=0
    for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
    return $failed
}

started=$(date +%s)
(umask 022; TZ=UTC LC_ALL=C build 1 "$@") || fail "the first clone's packages"
# The second build a little later in the day, in another zone and with another umask.
sleep 2
(umask 002; TZ=XYZ-5:30 LC_ALL=C.UTF-8 build 2 "$@") || fail "the second clone's packages"
echo "both clones built and packed in $(($(date +%s) - started)) s"

# Where two files differ: for an archive its members, else the first bytes and a note on what
# the Windows header says.
explain() {
    local one=$1 two=$2 name=$3 x=$work/explain/$name
    rm -rf "$x"; mkdir -p "$x/1" "$x/2"
    case $name in
        *.deb)
            for n in 1 2; do
                local deb=$one; [ $n = 1 ] || deb=$two
                (cd "$x/$n" && ar x "$deb" && mkdir data control && tar -xf data.tar.* -C data && tar -xf control.tar.* -C control)
                ar tv "$deb" >"$x/$n.ar"; tar -tvf "$x/$n"/data.tar.* --full-time >"$x/$n.data"
            done
            diff "$x/1.ar" "$x/2.ar" || true
            diff "$x/1.data" "$x/2.data" | head -20 || true
            diff -rq "$x/1/data" "$x/2/data" || true
            diff -rq "$x/1/control" "$x/2/control" || true ;;
        *.zip)
            (cd "$x/1" && "$cmake" -E tar xf "$one") && (cd "$x/2" && "$cmake" -E tar xf "$two")
            diff -rq "$x/1" "$x/2" || echo "the members are the same; their times or order differ" ;;
        *)
            cmp -l "$one" "$two" | head -20 || true
            echo "$(cmp -l "$one" "$two" | wc -l) bytes differ" ;;
    esac
}

(cd "$work/1/packages" && ls) >"$work/names-1"
(cd "$work/2/packages" && ls) >"$work/names-2"
diff "$work/names-1" "$work/names-2" || fail "the two clones made different packages"
[ -s "$work/names-1" ] || fail "no packages"
differ=0
while read -r name; do
    if cmp -s "$work/1/packages/$name" "$work/2/packages/$name"; then
        echo "same  $name  $(sha256sum <"$work/1/packages/$name" | cut -c1-16)"
    else
        echo "DIFFERENT  $name"
        explain "$work/1/packages/$name" "$work/2/packages/$name" "$name" | sed 's/^/    /'
        differ=1
    fi
done <"$work/names-1"
# Same bytes could still be two builds in the same second: the times must be the commit's.
commit=$(git -C "$work/1/src" log -1 --format=%ct)
stamp=$(TZ=UTC0 date -d "@$commit" '+%Y-%m-%d %H:%M:%S')
deb=$(ls "$work"/1/packages/*.deb)
times=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC0 tar -tv --full-time | awk '{print $4" "$5}' | sort -u)
[ "$times" = "$stamp" ] || fail "the Debian package's files bear $times, not the last commit's $stamp"
echo "the Debian package's files bear the last commit's time, $stamp UTC"
if [ "$windows" = yes ]; then
    for program in "$work"/1/packages/Brief{let,pen}-win{32,64}.exe; do
        header=$(x86_64-w64-mingw32-objdump -p "$program" | grep '^Time/Date')
        grep -Eq '^Time/Date[[:space:]]+Thu Jan  1 00:00:00 1970$' <<<"$header" ||
            fail "$(basename "$program") bears a link time: $header"
    done
    echo "the Windows programs bear no link time"
    zip_times=$(python3 -c '
import sys, zipfile
print("\n".join(sorted({"%04d-%02d-%02d %02d:%02d:%02d" % i.date_time for i in zipfile.ZipFile(sys.argv[1]).infolist()})))
' "$work"/1/packages/Brieflet-*-win64.zip)
    # A ZIP archive's times are in steps of two seconds.
    [ "$zip_times" = "$(TZ=UTC0 date -d "@$((commit / 2 * 2))" '+%Y-%m-%d %H:%M:%S')" ] ||
        fail "the archive's members bear $zip_times, not the last commit's $stamp"
    echo "the archives' members bear the last commit's time"
fi
[ "$windows" = yes ] || echo "SKIPPED: the Windows packages (no mingw-w64 or makensis)"
[ "$differ" = 0 ] || fail "the packages differ between the two clones"
echo PASS
