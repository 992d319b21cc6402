#!/usr/bin/env bash
# Cross-builds the Windows x86-64 deliverables (Tolvaquen.exe and Tolvaquen.vst3) with MinGW-w64
# and proves under Wine and Xvfb that they load and play. Usage: scripts/windows-check.sh [build-dir]
# Needs the packages of scripts/windows-packages.sh. Exits non-zero on any failure.
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)

mkdir -p "${1:-$project/build-windows}"
build=$(cd "${1:-$project/build-windows}" && pwd)
cd "$project"
. scripts/find-window.sh
. scripts/private-display.sh
jobs=${JOBS:-$(nproc)}
triplet=x86_64-w64-mingw32
wine=/usr/lib/wine/wine64
# The settings checker needs the standard library alone; Debian's own interpreter starts quickest.
python=$(command -v /usr/bin/python3 || echo python3)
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
       && cmake --build "$build" -j "$jobs" --target Tolvaquen_VST3 Tolvaquen_Standalone TolvaquenWinHost TolvaquenEndSession; } \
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
ender="$build/tests/windows/TolvaquenEndSession.exe"

for file in "$exe" "$dll" "$host" "$ender"; do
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
check "the session ender imports only system DLLs" importsOnlySystemDlls "$ender"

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

# One display for every Wine program: it does not reset when one leaves and the next connects.
if ! start_private_display; then
    echo "[windows] Xvfb did not start"
    exit 1
fi
xvfbPid=$PRIVATE_DISPLAY_PID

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

# The program keeps its settings in %APPDATA%\Tolvaquen; each start here begins without any.
startStandalone()
{
    local shown=1
    rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Tolvaquen
    timeout 180 "$wine" "$(windowsPath "$exe")" >> "$wineLog" 2>&1 &
    standalonePid=$!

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
    return $shown
}

stopStandalone()
{
    kill "$standalonePid" 2> /dev/null || true
    wait "$standalonePid" 2> /dev/null || true
    standalonePid=""
}

hasEnded()
{
    ! kill -0 "$1" 2> /dev/null
}

# Prints "x y", the middle of the noise button numbered from 0 (Weiß, the default) to 6 (Samt) in
# the program's window; the seven buttons share the row (472, 12, 490, 28) of the editor.
noiseButton()
{
    local window
    window=$(find_window) || { check "the window of Tolvaquen.exe is found" false; return 1; }
    window_layout "$window" || true
    echo "$(( CONTENT_X + 472 + $1 * 70 + 35 )) $(( CONTENT_Y + 26 ))"
}

# Clicks a noise button as the user does. Under Wine the window does not repaint after the click,
# so the saved state alone tells that it landed; a second click on the same choice, well apart
# from the first, keeps one lost click on a busy machine from failing the check.
chooseNoise()
{
    local window position
    position=$(noiseButton "$1") || return 1
    window=$(find_window) || return 1

    for _ in 1 2; do
        timeout 10 xdotool mousemove --window "$window" $position
        sleep 0.2
        timeout 10 xdotool click 1
        sleep 1
    done
}

# Once the session's end has reached the program, its process must end and the settings file must
# hold the state with the noise colour chosen.
checkEndedAndSaved()
{
    local noise=$1 exitCode=0 settings
    for _ in $(seq 60); do
        hasEnded "$standalonePid" && break
        sleep 0.5
    done
    check "Tolvaquen.exe has ended with the session" hasEnded "$standalonePid"
    kill "$standalonePid" 2> /dev/null || true
    wait "$standalonePid" 2> /dev/null || exitCode=$?
    standalonePid=""
    echo "      exit code $exitCode"

    settings=$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Roaming/Tolvaquen/Tolvaquen.settings' | head -n 1)
    check "Tolvaquen.exe has written its settings file" test -n "$settings"
    if [[ -n "$settings" ]]; then
        check "the settings file holds the state with the noise colour chosen (noise=$noise)" \
            timeout 60 "$python" "$project/scripts/standalone-e2e-check.py" check-settings --any-device \
            "$settings" --expect "noise=$noise"
    fi
}

# When the user logs off or shuts down with the program open, Windows asks its window whether
# the session may end (WM_QUERYENDSESSION) and may end the process at any time once the session
# ends; the program saves the instrument's state as it is asked. The session ender clicks a noise
# button, asks the window at once and ends the process the moment it has answered: the state with
# that colour must be on disk by then. A click that the program had seconds to take would already
# be in the file through the program's own saving of every change.
endSessionStrictly()
{
    local enderLog="$build/windows-end-session.log" enderResult=0 position
    position=$(noiseButton "$1") || return 1
    timeout 120 "$wine" "$(windowsPath "$ender")" --click $position > "$enderLog" 2>&1 || enderResult=$?
    grep -v -i -e '^[[:space:]]*$' -e 'alsa' "$enderLog" | sed -e 's/\r$//' -e 's/^/      /' || true
    check "the window answers WM_QUERYENDSESSION and its process is ended at once (exit code $enderResult)" \
        test "$enderResult" -eq 0
}

# wineboot --end-session ends the session as Windows does.
endSessionAsWine()
{
    local endResult=0
    timeout 60 "$wine" wineboot --end-session >> "$wineLog" 2>&1 || endResult=$?
    check "wineboot --end-session ends the session (exit code $endResult)" test "$endResult" -eq 0
}

if startStandalone; then
    # Time to finish painting, and to show that it stays up.
    sleep 3
    check "Tolvaquen.exe stays up" kill -0 "$standalonePid"
    import -window root "$build/windows-standalone.png"
    echo "      screenshot: $build/windows-standalone.png"
    if endSessionStrictly 6; then
        checkEndedAndSaved 6
    fi
fi
stopStandalone
phaseDone "stand-alone program, ended the moment it answers"

# Another colour than the first start's, so that this start proves its own save.
if startStandalone && chooseNoise 5; then
    endSessionAsWine
    checkEndedAndSaved 5
fi
stopStandalone
phaseDone "stand-alone program, session ended by wineboot"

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
