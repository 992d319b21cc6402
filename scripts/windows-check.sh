#!/usr/bin/env bash
# Cross-builds the Windows x86-64 deliverables (Tolvaquen.exe and Tolvaquen.vst3) with MinGW-w64
# and proves under Wine and Xvfb that they load and play. Usage: scripts/windows-check.sh [build-dir]
# Needs the packages of scripts/windows-packages.sh. Exits non-zero on any failure.
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)

mkdir -p "${1:-$project/build-windows}"
build=$(cd "${1:-$project/build-windows}" && pwd)
cd "$project"
jobs=${JOBS:-$(nproc)}
triplet=x86_64-w64-mingw32
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

started=$SECONDS
phaseStarted=$SECONDS
passes=0
failures=0

phaseDone()
{
    echo "[windows] $1: $((SECONDS - phaseStarted)) s"
    phaseStarted=$SECONDS
}

check()
{
    local what=$1
    shift
    if "$@"; then
        echo "ok    $what"
        passes=$((passes + 1))
    else
        echo "FAIL  $what"
        failures=$((failures + 1))
    fi
}

# --- Build -----------------------------------------------------------------------------------

TOLVAQUEN_JOBS=$jobs scripts/build-mingw-deps.sh "$build/mingw-prefix"
phaseDone "MinGW libraries"

launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

buildLog="$build/windows-build.log"
if ! { cmake -S "$project" -B "$build" -G Ninja \
           -DCMAKE_BUILD_TYPE=Release \
           -DCMAKE_TOOLCHAIN_FILE="$project/cmake/mingw-w64.cmake" \
           -DTOLVAQUEN_MINGW_PREFIX="$build/mingw-prefix" \
           -DTOLVAQUEN_TESTS=OFF -DTOLVAQUEN_BENCHMARKS=OFF \
           "${launcher[@]}" \
       && cmake --build "$build" -j "$jobs" --target Tolvaquen_VST3 Tolvaquen_Standalone TolvaquenWinHost; } \
       > "$buildLog" 2>&1; then
    grep -E -m 20 'error|Error' "$buildLog" || true
    tail -n 40 "$buildLog"
    echo "[windows] build failed (log: $buildLog)"
    exit 1
fi
phaseDone "build"

artefacts="$build/Tolvaquen_artefacts/Release"
exe="$artefacts/Standalone/Tolvaquen.exe"
bundle="$artefacts/VST3/Tolvaquen.vst3"
dll="$bundle/Contents/x86_64-win/Tolvaquen.vst3"
host="$build/tests/windows/TolvaquenWinHost_artefacts/Release/TolvaquenWinHost.exe"

for file in "$exe" "$dll" "$host"; do
    if [[ ! -f "$file" ]]; then
        echo "[windows] missing: $file"
        exit 1
    fi
done

# --- What the binaries export and import ------------------------------------------------------

systemDlls=(
    advapi32 bcrypt comctl32 comdlg32 crypt32 d2d1 d3d11 dwmapi dwrite dxgi gdi32 imm32 kernel32
    msvcrt ntdll ole32 oleaut32 opengl32 rpcrt4 setupapi shell32 shlwapi user32 uxtheme version
    winhttp wininet winmm winspool.drv ws2_32 wsock32
)

isSystemDll()
{
    local name
    name=$(tr '[:upper:]' '[:lower:]' <<< "$1")
    name=${name%.dll}
    [[ " ${systemDlls[*]} " == *" $name "* || "$name" == api-ms-win-* ]]
}

importsOnlySystemDlls()
{
    local imports dllName result=0
    imports=$("$triplet-objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p')
    echo "      $(basename "$1") imports:" $imports
    for dllName in $imports; do
        if ! isSystemDll "$dllName"; then
            echo "      $dllName is not a Windows system DLL"
            result=1
        fi
    done
    return $result
}

exportsEntryPoints()
{
    local table symbol
    table=$("$triplet-objdump" -p "$1")
    for symbol in GetPluginFactory InitDll ExitDll; do
        if ! grep -Eq "[[:space:]]$symbol\$" <<< "$table"; then
            echo "      $(basename "$1") does not export $symbol"
            return 1
        fi
    done
}

splashOff()
{
    local compiles
    compiles=$(cmake --build "$build" --target Tolvaquen_VST3 Tolvaquen_Standalone -- -t commands \
        | grep -E -- ' -c [^ ]*juce_audio_plugin_client_' || true)
    [[ -n "$compiles" ]] && ! grep -vq 'JUCE_DISPLAY_SPLASH_SCREEN=0' <<< "$compiles"
}

check "both deliverables are built without JUCE's splash screen" splashOff
check "the VST 3 DLL exports GetPluginFactory, InitDll and ExitDll" exportsEntryPoints "$dll"
check "Tolvaquen.exe imports only system DLLs" importsOnlySystemDlls "$exe"
check "the VST 3 DLL imports only system DLLs" importsOnlySystemDlls "$dll"
check "the console host imports only system DLLs" importsOnlySystemDlls "$host"

# --- Under Wine and Xvfb ----------------------------------------------------------------------

export WINEPREFIX="$build/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wineLog="$build/wine.log"
: > "$wineLog"

xvfbPid=""
standalonePid=""

cleanUp()
{
    if [[ -n "$standalonePid" ]]; then
        kill "$standalonePid" 2> /dev/null || true
    fi
    WINEPREFIX="$build/wine" timeout 30 "$wineserver" -k 2> /dev/null || true
    if [[ -n "$xvfbPid" ]]; then
        kill "$xvfbPid" 2> /dev/null || true
    fi
}
trap cleanUp EXIT

displayFile="$build/xvfb-display"
rm -f "$displayFile"
# -noreset: the server does not reset when one Wine program leaves and the next connects.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3> "$displayFile" 2> /dev/null &
xvfbPid=$!
for _ in $(seq 50); do
    [[ -s "$displayFile" ]] && break
    sleep 0.1
done
if [[ ! -s "$displayFile" ]]; then
    echo "[windows] Xvfb did not start"
    exit 1
fi
export DISPLAY=":$(head -n 1 "$displayFile")"

if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    timeout 180 "$wine" wineboot -i >> "$wineLog" 2>&1 || true
    timeout 60 "$wineserver" -w || true
fi
phaseDone "Wine prefix"

windowsPath()
{
    echo "Z:${1//\//\\}"
}

windowShown()
{
    xwininfo -root -tree 2> /dev/null | grep -Fq '"Tolvaquen"'
}

timeout 90 "$wine" "$(windowsPath "$exe")" >> "$wineLog" 2>&1 &
standalonePid=$!

shown=1
for _ in $(seq 120); do
    if windowShown; then
        shown=0
        break
    fi
    if ! kill -0 "$standalonePid" 2> /dev/null; then
        break
    fi
    sleep 0.5
done
check "Tolvaquen.exe shows its window titled \"Tolvaquen\"" test "$shown" -eq 0

if [[ $shown -eq 0 ]]; then
    # Time to finish painting, and to show that it stays up.
    sleep 3
    check "Tolvaquen.exe stays up" kill -0 "$standalonePid"
    import -window root "$build/windows-standalone.png"
    echo "      screenshot: $build/windows-standalone.png"
fi

kill "$standalonePid" 2> /dev/null || true
wait "$standalonePid" 2> /dev/null || true
standalonePid=""
phaseDone "stand-alone program"

hostLog="$build/windows-host.log"
hostResult=0
timeout 300 "$wine" "$(windowsPath "$host")" "$(windowsPath "$bundle")" > "$hostLog" 2>&1 || hostResult=$?
grep -v -i -e '^[[:space:]]*$' -e 'alsa' "$hostLog" | sed 's/\r$//' || true
check "the console host loads, plays and restores the VST 3 (exit code $hostResult)" test "$hostResult" -eq 0
phaseDone "console host"

timeout 30 "$wineserver" -k 2> /dev/null || true

echo "[windows] whole check: $((SECONDS - started)) s"
echo "[windows] deliverables: $exe and $bundle"

echo "windows: $passes passed, $failures failed"
[[ $failures -eq 0 ]]
