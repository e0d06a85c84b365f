#!/usr/bin/env bash
# Installs Quillan into a scratch prefix as `cmake --install` does, checks every installed file
# with the validator for its kind, starts the installed program through the link on the PATH,
# then builds the Debian package and installs, starts and removes it in a scratch root.
# The build is the README's installation route: Release, with the tests off.
# Usage: scripts/test-install.sh   (build folder: $QUILLAN_BUILD, default build-release)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${QUILLAN_BUILD:-$root/build-release}
scripts/install-deps.sh test

fail() {
    echo "test-install: $*" >&2
    exit 1
}

[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLAN_TESTS=OFF >/dev/null
cmake --build "$build" -j "${QUILLAN_JOBS:-$(nproc)}" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no version in $build/CMakeCache.txt"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillan-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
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
        appstreamcli validate --no-net --no-color "$f"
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
out=$("$prefix/bin/quillan" --version)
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
(cd "$build" && cpack -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack failed"; }
deb=$(ls "$scratch"/package/*.deb)
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends Suggests
depends=$(dpkg-deb --field "$deb" Depends)
echo "$depends" | grep -q 'libqt6widgets6' || fail "the package's dependencies were not computed: $depends"
# Its dependencies can be met here (a simulation; nothing is installed on this machine).
apt-get -s -o DPkg::Lock::Timeout=600 install "$deb" >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log"; fail "apt cannot install the package"; }
grep -q '^Inst quillan ' "$scratch/apt.log" || { cat "$scratch/apt.log"; fail "apt would not install the package"; }

# Installed and removed by dpkg in a scratch root, with a database of its own.
sysroot=$scratch/root
mkdir -p "$sysroot/var/lib/dpkg/info" "$sysroot/var/lib/dpkg/updates"
touch "$sysroot/var/lib/dpkg/status"
dpkg=(dpkg --root="$sysroot" --force-not-root --force-depends --log=/dev/null)
"${dpkg[@]}" --install "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg could not install the package"; }
out=$("$sysroot/usr/bin/quillan" --version)
[ "$out" = "Quillan $version" ] || fail "the package's quillan --version printed \"$out\""
echo "installed: /usr/bin/quillan --version: $out"
"${dpkg[@]}" --purge quillan >>"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg could not remove the package"; }
left=$(find "$sysroot" -mindepth 1 -not -path "$sysroot/var/lib/dpkg*" \( -type f -o -type l \))
[ -z "$left" ] || fail "files left after the removal: $left"
echo "removed: nothing left"
