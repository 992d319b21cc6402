#!/usr/bin/env bash
# Debian packages for cross-building the Windows deliverables and checking them under Wine
# (scripts/windows-check.sh), on top of those of scripts/install-packages.sh.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
. "$(dirname "${BASH_SOURCE[0]}")/apt-wait.sh"

# scripts/build-mingw-deps.sh builds three libraries from Debian's source packages, so apt needs a
# deb-src entry. It is taken from the machine's own deb entries, to reach the archive the same
# way; one-line entries give tolvaquen-deb-src.list, deb822 ones tolvaquen-deb-src.sources.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
sourceParts=
eval "$(apt-config shell sourceParts Dir::Etc::SourceParts/d)"

for format in list sources; do
    entries=$("$here/deb-src-entries.sh" "$format" bookworm)
    file="${sourceParts}tolvaquen-deb-src.$format"
    if [ -z "$entries" ]; then
        if [ -e "$file" ]; then $SUDO rm -f "$file"; fi
    elif [ "$(cat "$file" 2> /dev/null)" != "$entries" ]; then
        printf '%s\n' "$entries" | $SUDO tee "$file" > /dev/null
    fi
done

whenAptIsFree $SUDO apt-get update
whenAptIsFree $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    cmake ninja-build ccache dpkg-dev \
    gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
    wine64 xvfb xauth x11-utils imagemagick xdotool python3
