#!/usr/bin/env bash
# The installed program, both ways a user gets it: `cmake --install` into a prefix, and
# the Debian package unpacked into a root. Each tree must hold working programs and files
# that the desktop's own validators accept; the package must pass lintian without errors.
# Usage: package_test.sh BUILD_DIR VERSION
set -euo pipefail

build=$(cd "$1" && pwd)
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# check_tree ROOT: what an installed tree under ROOT/usr (or ROOT itself) must offer.
check_tree() {
    local prefix=$1 what=$2
    echo "== $what"
    [[ $("$prefix/bin/mazegen-cli" --version) == "mazegen-cli $version" ]] ||
        fail "$what: mazegen-cli --version"
    [[ $("$prefix/bin/mazegen" --version) == "mazegen $version" ]] || fail "$what: mazegen --version"
    local rows
    rows=$("$prefix/bin/mazegen-cli" --seed 1 --length 9 --width 7 | grep -c '^#[#.]*#$' || true)
    [[ $rows == 7 ]] || fail "$what: mazegen-cli made no 9 x 7 maze"
    # A PDF needs the module installed beside the programs.
    if ! "$prefix/bin/mazegen-cli" --seed 1 --length 9 --width 7 -o "$work/maze.pdf" ||
        ! pdfinfo "$work/maze.pdf" | grep -q "^Pages: *1$"; then
        fail "$what: no PDF"
    fi
    desktop-file-validate "$prefix/share/applications/mazegen.desktop" ||
        fail "$what: desktop file"
    appstreamcli validate --no-net --pedantic \
        "$prefix/share/metainfo/io.github.mazegen.mazegen.metainfo.xml" || fail "$what: metainfo"
    local size
    grep -q "<svg" "$prefix/share/icons/hicolor/scalable/apps/mazegen.svg" ||
        fail "$what: no scalable icon"
    for size in 16 24 32 48 64 128 256; do
        file "$prefix/share/icons/hicolor/${size}x${size}/apps/mazegen.png" |
            grep -q "PNG image data, $size x $size" || fail "$what: no $size x $size icon"
    done
    local page
    for page in mazegen mazegen-cli; do
        man -l "$prefix/share/man/man1/$page.1.gz" 2>/dev/null | grep -q "^NAME" ||
            fail "$what: man page of $page"
    done
    [[ -s $prefix/share/bash-completion/completions/mazegen-cli ]] || fail "$what: completion"
    grep -q "MIT License" "$prefix/share/doc/mazegen/LICENSE" || fail "$what: licence"
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
check_tree "$work/prefix" "cmake --install"

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" >/dev/null 2>&1)
deb="$work/mazegen_${version}_amd64.deb"
[[ -f $deb ]] || fail "no $deb"
dpkg-deb -x "$deb" "$work/root"
check_tree "$work/root/usr" "the Debian package"
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "the package does not depend on Qt"

echo "== lintian"
# One run: its report is shown, and its status kept.
lintian_status=0
lintian_report=$(lintian --fail-on error "$deb" 2>&1) || lintian_status=$?
grep -v "running with root privileges" <<<"$lintian_report" || true
((lintian_status == 0)) || fail "lintian reports errors"

((failures == 0)) && echo "PASS ($(du -k "$deb" | cut -f1) KiB package)"
exit $((failures > 0))
