#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs Quillan into a scratch prefix as `cmake --install` does, checks every installed file
# with the validator for its kind, starts the installed program through the link on the PATH,
# then builds the Debian package with dpkg-buildpackage, checks its hardening and lintian's
# verdict, and installs, starts, registers, unregisters and purges it in a scratch root.
# The build is the README's installation route: Release, with the tests off; by default the
# package's own build, else the folder $QUILLAN_BUILD.
# Usage: scripts/test-install.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${QUILLAN_BUILD:-$root/build-release}
scripts/install-deps.sh test

fail() {
    echo "test-install: $*" >&2
    exit 1
}

# Every source file names its licence first (scripts/add-spdx.sh puts the line in).
scripts/add-spdx.sh --check || fail "source files without the licence line"

version=$(sed -n 's/^project(Quillan VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in CMakeLists.txt"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillan-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The Debian package first, built as Debian builds its packages (dpkg-buildpackage, dh, Debian's
# build flags), from a copy of the tree: the package and its records are written beside the
# source folder. Its build is the README's installation route (Release, tests off), so it serves
# the installation's checks below too and the programs are compiled once.
scripts/check-versions.sh >/dev/null
src=$scratch/src/quillan-$version
mkdir -p "$src"
git ls-files -z -co --exclude-standard | tar --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -C "$src" -xf -
jobs=${QUILLAN_JOBS:-$(nproc)}
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b) >"$scratch/build.log" 2>&1 ||
    { tail -n 60 "$scratch/build.log"; fail "dpkg-buildpackage failed"; }
if [ -n "${QUILLAN_BUILD:-}" ]; then
    [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLAN_TESTS=OFF >/dev/null
    cmake --build "$build" -j "$jobs" >/dev/null
else
    build=$src/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)
    [ -f "$build/CMakeCache.txt" ] || fail "the package's build folder is not $build"
fi
prefix=$scratch/usr
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log"

echo "-- installed files"
(cd "$prefix" && find . -mindepth 1 \( -type f -o -type l \) | sed 's|^\./||' | sort)

# Each installed file has a check of its kind; a file of a kind without one fails, so that
# whatever is added to the installation is checked too.
check() {
    local f=$1 rel=${1#"$prefix"/}
    echo "$rel:"
    case "$rel" in
    bin/quillan)
        [ -L "$f" ] || fail "$rel is not a link"
        [ "$(readlink "$f")" = ../lib/quillan/quillan ] || fail "$rel links to $(readlink "$f")"
        echo "  a link to ../lib/quillan/quillan"
        ;;
    lib/quillan/Quillan.Hlp)
        cmp -s "$f" resources/Quillan.Hlp || fail "$rel differs from resources/Quillan.Hlp"
        echo "  the help file"
        ;;
    lib/quillan/*)
        file -b "$f" | grep -q '^ELF .* executable' || file -b "$f" | grep -q '^ELF .*pie executable' ||
            fail "$rel is not a program: $(file -b "$f")"
        [ -x "$f" ] || fail "$rel cannot be run"
        echo "  a program"
        ;;
    share/applications/*.desktop)
        desktop-file-validate "$f"
        echo "  desktop-file-validate: no errors, warnings or hints"
        ;;
    share/metainfo/*.metainfo.xml)
        appstreamcli validate --no-net --strict --no-color "$f"
        ;;
    share/man/man1/*.1.gz)
        mandoc -T lint -W style "$f"
        zcat "$f" | groff -man -ww -z
        echo "  mandoc -T lint -W style and groff -ww: no messages"
        ;;
    share/mime/packages/*.xml)
        mkdir -p "$scratch/mime/packages"
        cp "$f" "$scratch/mime/packages/"
        # (It notes on its error output that the scratch folder is not one the desktop reads.)
        update-mime-database "$scratch/mime" 2>/dev/null
        grep -qx 'application/x-bat:\*\.bat' "$scratch/mime/globs" || fail "$rel gives no type to *.bat"
        grep -qx 'application/x-cmd:\*\.cmd' "$scratch/mime/globs" || fail "$rel gives no type to *.cmd"
        grep -qx 'text/x-msdos-batch application/x-bat' "$scratch/mime/aliases" ||
            fail "$rel does not take text/x-msdos-batch for application/x-bat"
        echo "  update-mime-database: *.bat is application/x-bat (alias text/x-msdos-batch), *.cmd is application/x-cmd"
        ;;
    share/icons/hicolor/scalable/apps/*.svg)
        rsvg-convert -w 64 "$f" | file -b - | grep -q '^PNG image data, 64 x 64,' || fail "$rel cannot be rendered"
        echo "  rsvg-convert: renders"
        ;;
    share/icons/hicolor/*x*/apps/*.png)
        local size=${rel#share/icons/hicolor/}
        size=${size%%/*}
        file -b "$f" | grep -q "^PNG image data, ${size/x/ x }," || fail "$rel is not a $size PNG: $(file -b "$f")"
        echo "  a $size PNG"
        ;;
    *)
        fail "no check for the installed file $rel"
        ;;
    esac
}
echo "-- validators"
while IFS= read -r f; do
    check "$f"
done < <(find "$prefix" -mindepth 1 \( -type f -o -type l \) | sort)
for size in 16 22 24 32 48 64 128 256 512; do
    [ -f "$prefix/share/icons/hicolor/${size}x${size}/apps/quillan.png" ] || fail "no ${size}x${size} icon"
done
echo "all installed files pass"

echo "-- the installed program"
out=$("$prefix/bin/quillan" --version | head -n 1)
[ "$out" = "Quillan $version" ] || fail "quillan --version printed \"$out\""
echo "$out"
# Through the link it finds its own folder: the associations it makes name the real path.
home=$scratch/home
mkdir -p "$home"
env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u DBUS_SESSION_BUS_ADDRESS \
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    QUILLAN_REGISTRY="$home/registry.reg" QT_QPA_PLATFORM=xcb "$prefix/bin/quillan" REGISTER
grep -qF "@=\"$prefix/lib/quillan/quillan %1\"" "$prefix/lib/quillan/Register Quillan.Reg" ||
    fail "REGISTER through the link did not name the program folder in the registry script"
entry=$home/.local/share/applications/org.quillan.Quillan.desktop
grep -qxF "Exec=$prefix/lib/quillan/quillan RUN %f" "$entry" ||
    fail "REGISTER through the link did not name the program folder in $entry"
desktop-file-validate "$entry"
for type in application/x-bat application/x-cmd text/x-msdos-batch; do
    grep -q "^$type=org.quillan.Quillan.desktop" "$home/.config/mimeapps.list" ||
        fail "REGISTER did not make Quillan the default for $type"
done
echo "REGISTER through the link: the registry script and the user's desktop entry name $prefix/lib/quillan;"
echo "  the entry passes desktop-file-validate; mimeapps.list names it for the batch file types"

echo "-- the Debian package"
deb=$scratch/src/quillan_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "dpkg-buildpackage made no $deb"
ls "$scratch"/src/quillan-dbgsym_"${version}"_*.deb >/dev/null 2>&1 || fail "no debug symbols package"
echo "built: $(cd "$scratch/src" && ls ./*.deb | sed 's|^\./||' | tr '\n' ' ')"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends Suggests
depends=$(dpkg-deb --field "$deb" Depends)
echo "$depends" | grep -q 'libqt6widgets6' || fail "the package's dependencies were not computed: $depends"
# The fast loader uses Qt's private symbols: the package holds to the Qt it was built with.
echo "$depends" | grep -q 'qt6-base-abi (= ' || fail "the package does not name the Qt it was built with: $depends"
dpkg-deb --field "$deb" Description | awk 'length > 79 { bad = 1 } END { exit bad }' ||
    fail "a line of the description is 80 columns or more"

# Debian's hardening, as the compiler was told it and as the programs show it.
for flag in -fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wl,-z,relro -Wl,-z,now; do
    grep -q -- "$flag" "$scratch/build.log" || fail "the build did not pass $flag"
done
unpacked=$scratch/unpacked
dpkg-deb -x "$deb" "$unpacked"
for f in "$unpacked"/usr/lib/quillan/*; do
    file -b "$f" | grep -q '^ELF' || continue
    name=${f#"$unpacked"}
    readelf -h "$f" | grep -q 'Type: *DYN' || fail "$name is not position independent"
    readelf -d "$f" | grep -Eq 'BIND_NOW|FLAGS_1.*NOW' || fail "$name is not bound at load (BIND_NOW)"
    readelf -lW "$f" | grep -q GNU_RELRO || fail "$name has no read-only relocations"
    symbols=$(nm -D "$f")
    protected=no fortified=no
    echo "$symbols" | grep -q ' U __stack_chk_fail' && protected=yes
    echo "$symbols" | grep -Eq ' U __[a-z0-9_]+_chk(@|$)' && fortified=yes
    echo "  $name: PIE, BIND_NOW, RELRO; stack protector: $protected; fortified functions: $fortified"
done
symbols=$(nm -D "$unpacked/usr/lib/quillan/quillan")
echo "$symbols" | grep -q ' U __stack_chk_fail' || fail "quillan has no stack protector"
echo "$symbols" | grep -Eq ' U __[a-z0-9_]+_chk(@|$)' || fail "quillan calls no fortified function"

# lintian, on the package and its debug symbols: no error and no warning.
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$scratch"/src/quillan_"${version}"_*.changes \
    >"$scratch/lintian.log" 2>&1 || { cat "$scratch/lintian.log"; fail "lintian found errors or warnings"; }
sed -i '/running with root privileges is not recommended/d' "$scratch/lintian.log"
if [ -s "$scratch/lintian.log" ]; then
    echo "lintian: no error, no warning; for information:"
    sed 's/^/  /' "$scratch/lintian.log"
else
    echo "lintian: no tags"
fi

# Its dependencies can be met here (a simulation; nothing is installed on this machine).
apt-get -s -o DPkg::Lock::Timeout=600 install "$deb" >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log"; fail "apt cannot install the package"; }
grep -q '^Inst quillan ' "$scratch/apt.log" || { cat "$scratch/apt.log"; fail "apt would not install the package"; }

# Installed and removed by dpkg in a scratch root, with a database of its own.
sysroot=$scratch/root
mkdir -p "$sysroot/var/lib/dpkg/info" "$sysroot/var/lib/dpkg/updates"
touch "$sysroot/var/lib/dpkg/status"
dpkg=(dpkg --root="$sysroot" --force-not-root --force-depends --log=/dev/null)
"${dpkg[@]}" --install "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg could not install the package"; }
out=$("$sysroot/usr/bin/quillan" --version | head -n 1)
[ "$out" = "Quillan $version" ] || fail "the package's quillan --version printed \"$out\""
echo "installed: /usr/bin/quillan --version: $out"
# What the desktop's triggers do after an installation: the types and the entries' cache.
update-mime-database "$sysroot/usr/share/mime" 2>/dev/null
grep -q '^MimeType=' "$sysroot/usr/share/applications/org.quillan.Quillan.desktop" &&
    fail "the package's entry declares types: it would be every user's default for them"

# A user of this system, with the package's programs on the PATH, another editor for batch files
# installed for all, and a display to open files on (xdg-open asks only whether there is one).
home=$scratch/pkghome
other=$scratch/other/share
mkdir -p "$home" "$other/applications"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >"%s/opened-by-other"\n' "$scratch" >"$scratch/other-editor"
chmod +x "$scratch/other-editor"
printf '[Desktop Entry]\nType=Application\nName=Other editor\nExec=%s %%f\nMimeType=text/plain;text/x-msdos-batch;application/x-bat;\n' \
    "$scratch/other-editor" >"$other/applications/other-editor.desktop"
update-desktop-database "$other/applications"
printf '@echo off\r\necho hello\r\n' >"$scratch/some.bat"
user=(env -u WAYLAND_DISPLAY -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u DBUS_SESSION_BUS_ADDRESS -u KDE_FULL_SESSION
      -u GNOME_DESKTOP_SESSION_ID -u XDG_CONFIG_DIRS DISPLAY=:99 HOME="$home" XDG_CONFIG_HOME="$home/.config"
      XDG_DATA_HOME="$home/.local/share" XDG_DATA_DIRS="$sysroot/usr/share:$other" QUILLAN_REGISTRY="$home/registry.reg"
      QT_QPA_PLATFORM=offscreen PATH="$sysroot/usr/bin:$PATH")
defaults() {
    for type in application/x-bat application/x-cmd text/x-msdos-batch; do
        "${user[@]}" xdg-mime query default "$type"
    done | sort -u
}
[ "$(defaults)" = other-editor.desktop ] || fail "before REGISTER, the defaults are $(defaults | tr '\n' ' ')"
"${user[@]}" "$sysroot/usr/bin/quillan" REGISTER || fail "the package's quillan REGISTER failed"
[ ! -e "$home/.local/share/applications/org.quillan.Quillan.desktop" ] ||
    fail "REGISTER with the package wrote a copy of its entry for the user"
[ "$(defaults)" = org.quillan.Quillan.desktop ] || fail "after REGISTER, the defaults are $(defaults | tr '\n' ' ')"
echo "REGISTER with the package: the user's defaults name the package's entry; no copy of it is written"
"${user[@]}" "$sysroot/usr/bin/quillan" --unregister || fail "the package's quillan --unregister failed"
[ "$(defaults)" = other-editor.desktop ] || fail "after --unregister, the defaults are $(defaults | tr '\n' ' ')"
for f in "Register Quillan.Reg" "Register Original BatFile.Reg"; do
    [ ! -e "$sysroot/usr/lib/quillan/$f" ] || fail "--unregister left $f"
done
echo "--unregister: the defaults are the other editor's again"
"${user[@]}" "$sysroot/usr/bin/quillan" REGISTER || fail "the package's quillan REGISTER failed"
# Where the program folder can be written (only here: a package's folder is the system's),
# the stand-in registry's scripts lie in it; on a real system they are not written.
rm -f "$sysroot/usr/lib/quillan/Register Quillan.Reg" "$sysroot/usr/lib/quillan/Register Original BatFile.Reg"

"${dpkg[@]}" --purge quillan >>"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg could not remove the package"; }
left=$(find "$sysroot" -mindepth 1 -not -path "$sysroot/var/lib/dpkg*" -not -path "$sysroot/usr/share/mime*" \( -type f -o -type l \))
[ -z "$left" ] || fail "files left after the removal: $left"
echo "removed: nothing left"
"${user[@]}" xdg-open "$scratch/some.bat" || fail "after the removal, xdg-open some.bat failed ($?)"
[ "$(cat "$scratch/opened-by-other" 2>/dev/null)" = "$scratch/some.bat" ] ||
    fail "after the removal, xdg-open did not open some.bat with the other editor"
echo "after the removal, xdg-open some.bat opens it with the other editor"
