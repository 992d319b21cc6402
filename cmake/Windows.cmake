# Settings for the MinGW cross-build; a no-op on every other platform.

set(TOLVAQUEN_MINGW_PREFIX "${CMAKE_BINARY_DIR}/mingw-prefix" CACHE PATH
    "Prefix holding the static MinGW zlib, libpng and libjpeg (made by scripts/build-mingw-deps.sh)")
option(TOLVAQUEN_WINDOWS_HOST "Build the console host that checks the VST 3 under Wine" ON)

function(_tolvaquen_is_mingw result)
    if(MINGW OR (WIN32 AND CMAKE_CROSSCOMPILING))
        set(${result} TRUE PARENT_SCOPE)
    else()
        set(${result} FALSE PARENT_SCOPE)
    endif()
endfunction()

# Debian's JUCE takes zlib, libpng and libjpeg from the system, and MinGW has none of them, so
# every target that compiles JUCE's graphics gets the static ones from the prefix.
function(tolvaquen_link_mingw_libraries target)
    if(NOT EXISTS "${TOLVAQUEN_MINGW_PREFIX}/lib/libz.a")
        message(FATAL_ERROR "TOLVAQUEN_MINGW_PREFIX must name a prefix made by scripts/build-mingw-deps.sh")
    endif()

    target_include_directories(${target} SYSTEM PUBLIC "${TOLVAQUEN_MINGW_PREFIX}/include")
    # juce_core asks for a bare "z".
    target_link_directories(${target} PUBLIC "${TOLVAQUEN_MINGW_PREFIX}/lib")
    target_link_libraries(${target} PUBLIC
        "${TOLVAQUEN_MINGW_PREFIX}/lib/libpng16.a"
        "${TOLVAQUEN_MINGW_PREFIX}/lib/libjpeg.a"
        "${TOLVAQUEN_MINGW_PREFIX}/lib/libz.a")
endfunction()

# Without the static runtime the binaries would need MinGW's libstdc++, libgcc and winpthread
# DLLs next to them, which no Windows machine has.
function(tolvaquen_link_static_runtime target)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
endfunction()

function(tolvaquen_configure_windows target)
    _tolvaquen_is_mingw(mingw)

    if(NOT mingw)
        return()
    endif()

    tolvaquen_link_mingw_libraries(${target})

    foreach(kind VST3 Standalone)
        if(TARGET ${target}_${kind})
            tolvaquen_link_static_runtime(${target}_${kind})
        endif()
    endforeach()

    if(TOLVAQUEN_WINDOWS_HOST)
        add_subdirectory("${PROJECT_SOURCE_DIR}/tests/windows" "${PROJECT_BINARY_DIR}/tests/windows")
    endif()
endfunction()
