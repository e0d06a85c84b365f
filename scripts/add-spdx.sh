#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts the licence's SPDX line first in every source file of the tree that lacks it (after the
# "#!" line of a script): "// SPDX-License-Identifier: GPL-3.0-or-later" in C++ sources,
# "# SPDX-License-Identifier: GPL-3.0-or-later" in CMake files and shell scripts. A file that
# has the line is left as it is, so that a second run changes nothing.
# Usage: scripts/add-spdx.sh [--check]   (--check: change nothing, list the files that lack it,
# and fail when there are any)
set -euo pipefail
cd "$(dirname "$0")/.."
id="SPDX-License-Identifier: GPL-3.0-or-later"
check=no
[ "${1:-}" = --check ] && check=yes

# The tree's source files (tracked, or new and not ignored), each with its comment mark.
sources() {
    git ls-files -z -co --exclude-standard | while IFS= read -r -d '' f; do
        [ -f "$f" ] || continue
        case "$f" in
        *.cpp | *.h | *.inc) printf '//\t%s\n' "$f" ;;
        CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh) printf '#\t%s\n' "$f" ;;
        *)
            # Scripts without an ending, known by their first line.
            head -n 1 "$f" | grep -Eq '^#!.*\b(ba|da)?sh\b' && printf '#\t%s\n' "$f"
            ;;
        esac
    done
}

missing=0
while IFS=$'\t' read -r mark f; do
    line="$mark $id"
    first=$(head -n 1 "$f")
    if [[ $first == '#!'* ]]; then
        [ "$(sed -n 2p "$f")" = "$line" ] && continue
    else
        [ "$first" = "$line" ] && continue
    fi
    missing=$((missing + 1))
    if [ "$check" = yes ]; then
        echo "$f: no \"$line\" line first"
        continue
    fi
    tmp=$(mktemp "$f.XXXXXX")
    if [[ $first == '#!'* ]]; then
        { head -n 1 "$f"; echo "$line"; tail -n +2 "$f"; } >"$tmp"
    else
        { echo "$line"; cat "$f"; } >"$tmp"
    fi
    chmod --reference="$f" "$tmp"
    mv "$tmp" "$f"
    echo "$f"
done < <(sources)
if [ "$check" = yes ] && [ "$missing" -gt 0 ]; then
    echo "add-spdx: $missing source files lack the licence line (scripts/add-spdx.sh puts it in)" >&2
    exit 1
fi
exit 0
