#!/usr/bin/env bash
# Prints the deb-src entries for a suite that mirror the machine's own deb entries for it, in one
# of apt's two formats: "list" (one-line, sources.list and *.list) or "sources" (deb822, *.sources).
# Each entry keeps its deb entry's archive address and options, so a machine that reaches Debian
# through a mirror or proxy of its own fetches sources the same way; apt also refuses every
# source when a deb-src entry names other keys (Signed-By) than the deb entry of its archive.
# Prints nothing when an enabled deb-src entry for the suite is already there, and fails when the
# suite has no deb entry at all. Reads the files that apt reads (APT_CONFIG is honoured) except
# the tolvaquen-deb-src.* files that scripts/windows-packages.sh writes from this output.
set -euo pipefail

if [[ $# -ne 2 || ( "$1" != list && "$1" != sources ) ]]; then
    echo "usage: $0 list|sources <suite>" >&2
    exit 2
fi

format=$1
suite=$2
sourceList=
sourceParts=
eval "$(apt-config shell sourceList Dir::Etc::SourceList/f sourceParts Dir::Etc::SourceParts/d)"

files=()
[[ -f "$sourceList" ]] && files+=("$sourceList")
shopt -s nullglob
files+=("$sourceParts"*.list "$sourceParts"*.sources)
files+=(/dev/null)

awk -v format="$format" -v suite="$suite" '
function hasWord(list, word)
{
    gsub(/[ \t]+/, " ", list)
    return index(" " list " ", " " word " ") > 0
}

# One-line format: "deb [options] uri suite components"; the options may be spaced out.
function readLine(    line, t, n, i)
{
    line = $0
    sub(/#.*/, "", line)
    n = split(line, t)
    if (n < 3 || (t[1] != "deb" && t[1] != "deb-src"))
        return
    i = 2
    if (substr(t[i], 1, 1) == "[")
        while (i < n && t[i] !~ /\]$/)
            ++i
    if (t[i] ~ /^\[/ || t[i] ~ /\]$/)
        ++i
    if (t[i + 1] != suite)
        return
    if (t[1] == "deb-src")
        haveSources = 1
    else
    {
        haveBinaries = 1
        sub(/^[ \t]*deb[ \t]+/, "deb-src ", line)
        sub(/[ \t]+$/, "", line)
        if (format == "list")
            out = out line "\n"
    }
}

# deb822 format: stanzas of "Field: value" lines, continued by lines that start with a blank.
function endStanza(    i, types, suites, enabled, text)
{
    for (i = 1; i <= fields; ++i)
    {
        if (key[i] == "types") types = value[i]
        if (key[i] == "suites") suites = value[i]
        if (key[i] == "enabled") enabled = tolower(value[i])
    }
    if (fields > 0 && enabled != "no" && hasWord(suites, suite))
    {
        if (hasWord(types, "deb-src"))
            haveSources = 1
        if (hasWord(types, "deb"))
        {
            haveBinaries = 1
            text = ""
            for (i = 1; i <= fields; ++i)
                if (key[i] == "types") text = text "Types: deb-src\n"
                else if (key[i] == "suites") text = text "Suites: " suite "\n"
                else text = text raw[i] "\n"
            if (format == "sources")
                out = out (out == "" ? "" : "\n") text
        }
    }
    fields = 0
}

FNR == 1 {
    endStanza()
    skip = FILENAME ~ /(^|\/)tolvaquen-deb-src\.(list|sources)$/
    deb822 = FILENAME ~ /\.sources$/
}
skip { next }
! deb822 { readLine(); next }
/^#/ { next }
/^[ \t]*$/ { endStanza(); next }
/^[ \t]/ { if (fields > 0) raw[fields] = raw[fields] "\n" $0; next }
{
    ++fields
    raw[fields] = $0
    key[fields] = tolower(substr($0, 1, index($0, ":") - 1))
    value[fields] = substr($0, index($0, ":") + 1)
    gsub(/^[ \t]+|[ \t]+$/, "", value[fields])
}
END {
    endStanza()
    if (haveSources)
        exit 0
    if (! haveBinaries)
    {
        print "no deb entry for " suite " in apt'"'"'s sources to take a deb-src entry from" > "/dev/stderr"
        exit 1
    }
    printf "%s", out
}
' "${files[@]}"
