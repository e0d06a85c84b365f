#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building, running and testing Quillan needs on Debian, when it is missing.
# Usage: scripts/install-deps.sh [run|test]
set -euo pipefail
what=${1:-run}
# fonts-liberation: a monospaced face with the metrics of the editor's design font.
# qt6-base-private-dev: the text document's internals, for the fast loader.
# librsvg2-bin: renders the icons for the installation.
packages=(cmake ninja-build g++ qt6-base-dev qt6-base-private-dev qt6-base-dev-tools libgl-dev fonts-liberation librsvg2-bin)
if [ "$what" = test ]; then
    packages+=(libbenchmark-dev xvfb xauth clang)
    # Window frames for the tests of placement and centring: a small window manager on the
    # virtual display (scripts/with-window-manager.sh), which xprop sees ready.
    packages+=(openbox x11-utils)
    # The installation's checks: validators of each kind of installed file, the package build
    # (dpkg-shlibdeps, file), and the desktop's tools that "quillan REGISTER" uses.
    packages+=(desktop-file-utils appstream mandoc groff-base dpkg-dev file shared-mime-info xdg-utils)
    # The Debian package is built as Debian builds its packages, and judged by lintian.
    packages+=(debhelper lintian)
    # GLib's launcher (gio launch), which the desktop entry that "quillan REGISTER" writes must satisfy.
    packages+=(libglib2.0-bin)
    # A save keeps a file's access lists and extended attributes: the tests set them.
    packages+=(acl attr)
    # The Windows program: Qt for Windows is built from Debian's own source with the cross
    # compiler; the installer is made by makensis; both are tried under Wine on a virtual display.
    packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 nsis wine wine64 fonts-wine
               xdotool x11-utils xz-utils)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sources=()
# Qt's source comes from the machine's own suite.
if [ "$what" = test ] && [ -z "$(apt-cache showsrc qt6-base 2>/dev/null | head -c 1)" ]; then
    sources=(qt6-base)
fi
[ ${#missing[@]} -eq 0 ] && [ ${#sources[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
# Other apt runs may hold the lock: wait for them.
apt=(apt-get -o DPkg::Lock::Timeout=600)
if [ ${#sources[@]} -gt 0 ]; then
    . /etc/os-release
    # The archive the machine already takes its binary packages of the suite from (a mirror, a
    # proxy or a snapshot), read from its deb822 and one-line source lists alike.
    uris=$(
        for f in /etc/apt/sources.list.d/*.sources; do
            [ -f "$f" ] || continue
            awk -v suite="$VERSION_CODENAME" '
                function flush() { if (deb && hassuite && uris != "") print uris; deb = 0; hassuite = 0; uris = "" }
                /^[ \t]*$/ { flush(); next }
                /^#/ { next }
                tolower($1) == "types:" { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
                tolower($1) == "uris:" { uris = ""; for (i = 2; i <= NF; i++) uris = uris (uris == "" ? "" : " ") $i }
                tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == suite) hassuite = 1 }
                END { flush() }' "$f"
        done
        for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
            [ -f "$f" ] || continue
            awk -v suite="$VERSION_CODENAME" '
                $1 == "deb" { i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ } if ($(i + 1) == suite) print $i }' "$f"
        done | head -n 1
    )
    uris=$(printf '%s\n' "$uris" | tr ' ' '\n' | awk 'NF && !seen[$0]++' | tr '\n' ' ')
    uris=${uris% }
    if [ -z "$uris" ]; then
        echo "No apt source for Debian $VERSION_CODENAME found to take its source archive from" >&2
        exit 1
    fi
    echo "Adding the source archive of Debian $VERSION_CODENAME from $uris"
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        "$uris" "$VERSION_CODENAME" | $sudo tee /etc/apt/sources.list.d/quillan-src.sources >/dev/null
fi
[ ${#missing[@]} -gt 0 ] && echo "Installing: ${missing[*]}"
$sudo "${apt[@]}" update -qq
[ ${#missing[@]} -eq 0 ] && exit 0
DEBIAN_FRONTEND=noninteractive $sudo "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
