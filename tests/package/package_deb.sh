#!/usr/bin/env bash
# Builds the Debian package from a separate build without the tests, configured for another
# prefix (/usr/local) as a user who never read the packaging notes would, and checks that it is
# still the package for /usr: what it holds, its fields, its licence and changelog, lintian's
# verdict, the desktop entries and the AppStream data. Then runs the reader from the unpacked
# package, and from a plain install into yet another prefix, in a private mount namespace with an
# empty /var/tmp: silent without a message, its window with one, and its error box when the drop
# file cannot be read. The package's reader runs once more on a machine whose /var/tmp is a mount
# point of its own.
#
# usage: package_deb.sh SOURCE_DIR WORK_DIR VERSION [CMAKE_GENERATOR]
set -euo pipefail

src=$1
work=$2
version=$3
generator=${4:-Ninja}
here=$(cd "$(dirname "$0")" && pwd)
build=$work/build
root=$work/root

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"

cmake -S "$src" -B "$build" -G "$generator" -DCMAKE_INSTALL_PREFIX=/usr/local -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF \
    >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure"; }
cmake --build "$build" --parallel >"$work/build.log" 2>&1 || { tail -50 "$work/build.log"; fail "build"; }
(cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }

arch=$(dpkg --print-architecture)
deb=$build/brieflet_${version}-1_${arch}.deb
[ -f "$deb" ] || { ls "$build"/*.deb >&2 || true; fail "no package named $(basename "$deb")"; }
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# --- What the package holds -------------------------------------------------------------------
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./||' >"$work/contents"
expect_file() {
    grep -Eqx "$1" "$work/contents" || fail "the package lacks $1"
}
expect_file 'usr/bin/brieflet'
expect_file 'usr/bin/briefpen'
expect_file 'usr/lib/([^/]+/)?brieflet/brieflet-window\.so'
expect_file 'usr/lib/([^/]+/)?brieflet/brieflet-watch\.so'
expect_file 'usr/share/applications/brieflet\.desktop'
expect_file 'usr/share/applications/briefpen\.desktop'
expect_file 'etc/xdg/autostart/brieflet\.desktop'
for size in 32x32 48x48 128x128; do
    expect_file "usr/share/icons/hicolor/$size/apps/brieflet\.png"
done
expect_file 'usr/share/metainfo/[a-z0-9.]+\.metainfo\.xml'
expect_file 'usr/share/man/man1/brieflet\.1\.gz'
expect_file 'usr/share/man/man1/briefpen\.1\.gz'
expect_file 'usr/share/doc/brieflet/copyright'
expect_file 'usr/share/doc/brieflet/changelog\.Debian\.gz'
if grep -E '^usr/(etc|local)(/|$)' "$work/contents"; then fail "files below usr/etc or usr/local"; fi
if grep -Ev '^(usr|etc)(/|$)' "$work/contents"; then fail "files outside /usr and /etc"; fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = brieflet ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version-1" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
grep -Eqx '[^<>]+ <[^@<> ]+@[^@<> ]+\.[a-z]+>' <<<"$(field Maintainer)" || fail "Maintainer: $(field Maintainer)"
if grep -Eq '\.(invalid|example|test|localhost)>' <<<"$(field Maintainer)"; then
    fail "Maintainer has an address nobody can reach: $(field Maintainer)"
fi
homepage=$(field Homepage)
[[ "$homepage" == https://* ]] || fail "Homepage: $homepage"
grep -Eq '(^|, )qt6-wayland( |,|$)' <<<"$(field Recommends)" || fail "Recommends: $(field Recommends)"
depends=$(field Depends)
# Widgets is linked only by the window module, libsystemd0 only by the watch module: seen only if
# shlibdeps read them. libcups2 the window module loads itself to print, so it is named by hand.
for lib in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libcups2 libsystemd0; do
    grep -Eq "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx /etc/xdg/autostart/brieflet.desktop ||
    fail "the login entry is not a conffile"

# --- lintian: no error and no warning, and none of the hardening or stripping notes -----------
# hardening-no-fortify-functions stays, as information, for a binary compiled with
# -D_FORTIFY_SOURCE=2 whose calls of memcpy, read and the like all write to buffers of a size
# known only at run time (a string's, a vector's): the compiler has nothing to check there and
# keeps the plain calls, which lintian cannot tell from an unhardened build.
lintian_status=0
lintian --pedantic --display-info --display-experimental --fail-on error,warning "$deb" \
    >"$work/lintian.log" 2>"$work/lintian.err" || lintian_status=$?
echo "lintian --pedantic:"; sed 's/^/    /' "$work/lintian.log"
[ "$lintian_status" -eq 0 ] || { cat "$work/lintian.err"; fail "lintian found errors or warnings"; }
if grep -E '^[EW]: |hardening-no-(relro|bindnow|pie)|binary-has-unneeded-section|unstripped' "$work/lintian.log"; then
    fail "lintian: see above"
fi

# --- The unpacked files -----------------------------------------------------------------------
dpkg-deb -x "$deb" "$root"
doc=$root/usr/share/doc/brieflet

# The changelog names this very version, and the copyright file carries the project's licence.
zcat "$doc/changelog.Debian.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version-1" ] ||
    fail "the changelog's latest entry is not $version-1"
head -n1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
holder=$(sed -n 's/^Copyright (c) //p' "$src/LICENSE")
grep -qx "Copyright: $holder" "$doc/copyright" || fail "the copyright file does not say: $holder"
sed -n '/^License: Expat$/,/^$/p' "$doc/copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' >"$work/licence"
tail -n +5 "$src/LICENSE" | diff -u - "$work/licence" || fail "the copyright file's licence is not LICENSE's"

entries=("$root"/usr/share/applications/*.desktop "$root"/etc/xdg/autostart/brieflet.desktop)
desktop-file-validate "${entries[@]}" >"$work/desktop-file-validate.log" 2>&1 || true
[ ! -s "$work/desktop-file-validate.log" ] || { cat "$work/desktop-file-validate.log"; fail "desktop-file-validate"; }
for entry in "${entries[@]}"; do
    for key in Exec TryExec; do
        program=$(sed -n "s/^$key=\([^ ]*\).*/\1/p" "$entry")
        [ -z "$program" ] || [ -x "$root/usr/bin/$program" ] || fail "$entry: $key $program, which the package lacks"
    done
    icon_name=$(sed -n 's/^Icon=//p' "$entry")
    [ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon_name.png" ] || fail "$entry shows icon $icon_name, which the package lacks"
done
# The login entry is listed by the desktops' startup-application editors, the way to turn it
# off, and skipped once the program is gone but the edited entry stayed behind.
autostart=$root/etc/xdg/autostart/brieflet.desktop
if grep -Eq '^(NoDisplay|Hidden)=true' "$autostart"; then fail "the login entry is hidden from the lists"; fi
grep -qx 'TryExec=brieflet' "$autostart" || fail "the login entry has no TryExec=brieflet"
# The login start is the watch mode, silent when nothing waits; the menu entry says so.
grep -qx 'Exec=brieflet --watch' "$autostart" || fail "the login entry does not start brieflet --watch"
grep -qx 'Exec=brieflet --from-menu' "$root/usr/share/applications/brieflet.desktop" ||
    fail "the menu entry does not start brieflet --from-menu"

metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml)
appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log"; fail "AppStream validation"; }
# AppStream before 1.0 (Debian 12's) does not know the <developer> element yet.
if grep -E '^[EWIP]: ' "$work/appstream.log" | grep -v ': unknown-tag developer$'; then
    fail "AppStream: see above"
fi
grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream data has no release $version"
grep -q "<url type=\"homepage\">$homepage</url>" "$metainfo" || fail "the AppStream homepage is not $homepage"
for page in brieflet briefpen; do
    warnings=$(zcat "$root/usr/share/man/man1/$page.1.gz" | groff -man -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
done

# --- A plain install into another prefix ------------------------------------------------------
# Everything lands below a prefix that is not the system's, the login entry too.
staged=$work/staged
DESTDIR=$staged cmake --install "$build" --prefix /opt/brieflet >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install --prefix /opt/brieflet"; }
(cd "$staged" && find . -type f | sed 's|^\./||' | sort) >"$work/staged-contents"
if grep -Ev '^opt/brieflet/' "$work/staged-contents"; then
    fail "the plain install put files outside /opt/brieflet"
fi
grep -qx 'opt/brieflet/etc/xdg/autostart/brieflet\.desktop' "$work/staged-contents" ||
    fail "the plain install has no login entry in /opt/brieflet/etc/xdg/autostart"
[ -x "$staged/opt/brieflet/bin/brieflet" ] || fail "the plain install has no bin/brieflet"

# --- The reader, run from the package and from the plain install ------------------------------
# Each row: where the reader comes from, and how the machine's /var/tmp looks before the test's
# private tmpfs goes over it.
private_var_tmp=$here/../support/private_var_tmp.sh
while read -r name brieflet var_tmp; do
    mkdir -p "$work/$name"
    # A /var/tmp that is a mount point of its own: the private one goes over another private one.
    outer=()
    [ "$var_tmp" = as-is ] || outer=("$private_var_tmp")
    "${outer[@]}" "$private_var_tmp" "$here/run_packaged_reader.sh" "$brieflet" "$work/$name" ||
        fail "the reader ($name)"
done <<ROWS
package            $root/usr/bin/brieflet                 as-is
package-mount      $root/usr/bin/brieflet                 mount-point
plain-install      $staged/opt/brieflet/bin/brieflet      as-is
ROWS

echo "package_deb: $(basename "$deb") passed"
