#!/usr/bin/env bash
# Signing with a certificate the builder gives: makes a throwaway self-signed code-signing
# certificate with openssl, cross-builds the 64-bit programs with -DBRIEFLET_SIGN_PKCS12 and the
# password in BRIEFLET_SIGN_PASSWORD, makes the installer and the archive, and checks with
# `osslsigncode verify` against that certificate, SHA-256, every Windows file they hold: the
# installer, the uninstaller inside it (unpacked with 7-Zip), and Brieflet.exe and Briefpen.exe
# in both. The password must appear in no process's command line while the build runs, in no
# log, and in no file left behind. Then the packages of the ordinary, unsigned build (made by
# build_packages.sh) must carry no signature at all.
# Usage: signing.sh CMAKE CPACK SOURCE_DIR WORK_DIR UNSIGNED_PACKAGES VERSION [CMAKE_OPTION...]
set -euo pipefail
cmake=$1 cpack=$2 source=$3 work=$4 unsigned=$5 version=$6
shift 6
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/certificate"
cert=$work/certificate
# A password with a space and a quote, as a real one may have.
password="throwaway pass'$RANDOM$RANDOM"
printf '%s' "$password" >"$cert/password"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Brieflet test signer" \
    -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
    -keyout "$cert/key.pem" -out "$cert/certificate.pem" 2>"$work/openssl.log" ||
    { cat "$work/openssl.log"; fail "openssl could not make the certificate"; }
openssl pkcs12 -export -inkey "$cert/key.pem" -in "$cert/certificate.pem" -out "$cert/signer.p12" \
    -passout "file:$cert/password" 2>>"$work/openssl.log" || { cat "$work/openssl.log"; fail "openssl pkcs12"; }
rm -f "$cert/key.pem" "$cert/password"

# Every command line seen while the build runs, sampled until it ends.
build=$work/build
watch_command_lines() {
    while [ ! -e "$work/built" ]; do
        cat /proc/[0-9]*/cmdline 2>/dev/null | tr '\0' ' ' >>"$work/command-lines" || true
        echo >>"$work/command-lines"
        sleep 0.05
    done
}
watch_command_lines &
watcher=$!
trap 'touch "$work/built"; wait "$watcher" 2>/dev/null || true' EXIT
status=0
(
    export BRIEFLET_SIGN_PASSWORD="$password"
    "$cmake" -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" \
        -DBRIEFLET_SIGN_PKCS12="$cert/signer.p12" "$@" &&
        "$cmake" --build "$build" --parallel 4 &&
        cd "$build" && "$cpack" -G NSIS && "$cpack" -G ZIP
) >"$work/build.log" 2>&1 || status=$?
touch "$work/built"
wait "$watcher" || true
[ "$status" = 0 ] || { tail -40 "$work/build.log"; fail "the signed build or its packages failed"; }
grep -c . "$work/command-lines" >/dev/null || fail "no command lines were sampled"
grep -q osslsigncode "$work/command-lines" || echo "note: no osslsigncode run was caught by the sampling"

# verify FILE: signed with our certificate, by SHA-256.
verify() {
    local out
    out=$(osslsigncode verify -in "$1" -CAfile "$cert/certificate.pem" 2>&1) ||
        fail "$(basename "$1") does not verify: $out"
    grep -q 'Subject: /CN=Brieflet test signer' <<<"$out" || fail "$(basename "$1") is signed by another: $out"
    grep -qx 'Message digest algorithm  : SHA256' <<<"$out" || fail "$(basename "$1") is not signed with SHA-256: $out"
    echo "signed: ${1#"$work"/}"
}
name=Brieflet-$version-win64
verify "$build/$name.exe"
mkdir -p "$work/installer" "$work/archive"
(cd "$work/installer" && 7zz x -y "$build/$name.exe" >/dev/null) || fail "7-Zip could not unpack $name.exe"
(cd "$work/archive" && "$cmake" -E tar xf "$build/$name.zip")
for file in "$work/installer/Uninstall.exe" "$work/installer/Brieflet.exe" "$work/installer/Briefpen.exe" \
            "$work/archive/$name/Brieflet.exe" "$work/archive/$name/Briefpen.exe"; do
    [ -f "$file" ] || fail "no ${file#"$work"/}"
    verify "$file"
done

# The password: on no command line, in no log, in no file left in the build.
if grep -qF -- "$password" "$work/command-lines"; then fail "the password was on a command line"; fi
if grep -rqF -- "$password" "$build" "$work/build.log"; then
    fail "the password is in the build's files: $(grep -rlF -- "$password" "$build" "$work/build.log")"
fi
echo "the password was on none of $(wc -l <"$work/command-lines") samples of the command lines, and in no file of the build"

# The ordinary build's packages are not signed.
mkdir -p "$work/unsigned"
(cd "$work/unsigned" && 7zz x -y "$unsigned/$name.exe" >/dev/null) || fail "7-Zip could not unpack the unsigned $name.exe"
for file in "$unsigned/$name.exe" "$work/unsigned/Uninstall.exe" "$work/unsigned/Brieflet.exe" "$work/unsigned/Briefpen.exe"; do
    if out=$(osslsigncode verify -in "$file" 2>&1) || ! grep -q 'No signature found' <<<"$out"; then
        fail "the unsigned build's $(basename "$file") has a signature: $out"
    fi
done
echo "the ordinary build's installer, uninstaller and programs carry no signature"
echo PASS
