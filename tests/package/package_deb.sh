#!/usr/bin/env bash
# Builds the Debian package from a separate build for the prefix /usr, checks what it holds and
# what it depends on, then runs the reader from the unpacked package, as installed, in a private
# mount namespace with an empty /var/tmp: silent without a message, its window with one, and its
# error box when the drop file cannot be read.
#
# usage: package_deb.sh SOURCE_DIR WORK_DIR [CMAKE_GENERATOR]
set -euo pipefail

src=$1
work=$2
generator=${3:-Ninja}
build=$work/build
root=$work/root

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"

cmake -S "$src" -B "$build" -G "$generator" -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; fail "configure"; }
cmake --build "$build" --parallel >"$work/build.log" 2>&1 || { tail -50 "$work/build.log"; fail "build"; }
(cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }

arch=$(dpkg --print-architecture)
deb=$build/brieflet_1.0.0-1_${arch}.deb
[ -f "$deb" ] || { ls "$build"/*.deb >&2 || true; fail "no package named $(basename "$deb")"; }

# --- What the package holds -------------------------------------------------------------------
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./||' >"$work/contents"
expect_file() {
    grep -Eqx "$1" "$work/contents" || fail "the package lacks $1"
}
expect_file 'usr/bin/brieflet'
expect_file 'usr/bin/briefpen'
expect_file 'usr/lib/([^/]+/)?brieflet/brieflet-window\.so'
expect_file 'usr/lib/([^/]+/)?brieflet/brieflet-print\.so'
expect_file 'usr/share/applications/brieflet\.desktop'
expect_file 'usr/share/applications/briefpen\.desktop'
expect_file 'etc/xdg/autostart/brieflet\.desktop'
for size in 32x32 48x48 128x128; do
    expect_file "usr/share/icons/hicolor/$size/apps/brieflet\.png"
done
expect_file 'usr/share/metainfo/[^/]+\.metainfo\.xml'
expect_file 'usr/share/man/man1/brieflet\.1(\.gz)?'
expect_file 'usr/share/man/man1/briefpen\.1(\.gz)?'
if grep -E '^usr/(etc|local)(/|$)' "$work/contents"; then fail "files below usr/etc or usr/local"; fi
if grep -Ev '^(usr|etc)(/|$)' "$work/contents"; then fail "files outside /usr and /etc"; fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = brieflet ] || fail "Package: $(field Package)"
[ "$(field Version)" = 1.0.0-1 ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
# Widgets and Print Support are linked only by the window module: seen only if shlibdeps read it.
for lib in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6; do
    grep -Eq "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx /etc/xdg/autostart/brieflet.desktop ||
    fail "the login entry is not a conffile"

# --- The unpacked files -----------------------------------------------------------------------
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root"/usr/share/applications/brieflet.desktop \
    "$root"/usr/share/applications/briefpen.desktop "$root"/etc/xdg/autostart/brieflet.desktop ||
    fail "desktop-file-validate"
for entry in "$root"/usr/share/applications/*.desktop "$root"/etc/xdg/autostart/brieflet.desktop; do
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    icon_name=$(sed -n 's/^Icon=//p' "$entry")
    [ -x "$root/usr/bin/$exec_name" ] || fail "$entry starts $exec_name, which the package lacks"
    [ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon_name.png" ] || fail "$entry shows icon $icon_name, which the package lacks"
done
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml || fail "AppStream validation"
for page in brieflet briefpen; do
    man_file=$(ls "$root"/usr/share/man/man1/$page.1*)
    warnings=$(zcat -f "$man_file" | groff -man -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
done

# --- The reader, run from the package ---------------------------------------------------------
unshare_opts=(--mount)
[ "$(id -u)" -eq 0 ] || unshare_opts+=(--map-root-user)
unshare "${unshare_opts[@]}" sh -c 'mount -t tmpfs tmpfs /var/tmp && exec "$@"' sh \
    "$(dirname "$0")/run_packaged_reader.sh" "$root/usr/bin/brieflet" "$work" ||
    fail "the packaged reader"

echo "package_deb: $(basename "$deb") passed"
