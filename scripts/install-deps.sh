#!/usr/bin/env bash
# Installs what building, running and testing Quillan needs on Debian, when it is missing.
# Usage: scripts/install-deps.sh [run|test]
set -euo pipefail
what=${1:-run}
# fonts-liberation: a monospaced face with the metrics of the editor's design font.
# qt6-base-private-dev: the text document's internals, for the fast loader.
# librsvg2-bin: renders the icons for the installation.
packages=(cmake ninja-build g++ qt6-base-dev qt6-base-private-dev qt6-base-dev-tools libgl-dev fonts-liberation librsvg2-bin)
if [ "$what" = test ]; then
    packages+=(libbenchmark-dev xvfb xauth g++-mingw-w64-x86-64 wine wine64 clang)
    # The installation's checks: validators of each kind of installed file, the package build
    # (dpkg-shlibdeps, file), and the desktop's tools that "quillan REGISTER" uses.
    packages+=(desktop-file-utils appstream mandoc groff-base dpkg-dev file shared-mime-info xdg-utils)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
echo "Installing: ${missing[*]}"
# Another apt may be running: wait for its lock rather than fail.
lock=(-o DPkg::Lock::Timeout=600)
$sudo apt-get "${lock[@]}" update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
