#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that the places that name the release agree: the version in CMakeLists.txt, the newest
# entry of CHANGELOG.md (which the software centre's release notes are made from), and the
# newest entry of debian/changelog (version and day). The Windows installer takes its version
# from CMakeLists.txt. Prints the version.
# Usage: scripts/check-versions.sh
set -euo pipefail
cd "$(dirname "$0")/.."
fail() {
    echo "check-versions: $*" >&2
    exit 1
}
cmake_version=$(sed -n 's/^project(Quillan VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$cmake_version" ] || fail "no version in CMakeLists.txt"
entry=$(grep -m 1 -E '^## \[[0-9]' CHANGELOG.md) || fail "CHANGELOG.md has no release"
changelog_version=$(printf '%s\n' "$entry" | sed -n 's/^## \[\([^]]*\)\] - .*/\1/p')
changelog_date=$(printf '%s\n' "$entry" | sed -n 's/^## \[[^]]*\] - \([0-9-]*\)$/\1/p')
[ -n "$changelog_date" ] || fail "the newest entry of CHANGELOG.md has no date: $entry"
debian_version=$(dpkg-parsechangelog -S Version)
debian_date=$(date -u -d "$(dpkg-parsechangelog -S Date)" +%F)
[ "$changelog_version" = "$cmake_version" ] ||
    fail "CHANGELOG.md's newest release is $changelog_version, CMakeLists.txt says $cmake_version"
# A native package: the Debian version is the program's own.
[ "$debian_version" = "$cmake_version" ] ||
    fail "debian/changelog's newest entry is $debian_version, CMakeLists.txt says $cmake_version"
[ "$debian_date" = "$changelog_date" ] ||
    fail "debian/changelog's newest entry is of $debian_date, CHANGELOG.md's of $changelog_date"
echo "$cmake_version"
