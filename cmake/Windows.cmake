# Settings for the MinGW cross-build; a no-op on every other platform.

set(TOLVAQUEN_MINGW_PREFIX "${CMAKE_BINARY_DIR}/mingw-prefix" CACHE PATH
    "Prefix holding the static MinGW zlib, libpng and libjpeg (made by scripts/build-mingw-deps.sh)")
option(TOLVAQUEN_WINDOWS_HOST "Build the console host that checks the VST 3 under Wine" ON)

# For every target that compiles JUCE's modules under MinGW.
function(tolvaquen_apply_mingw_settings target)
    if(NOT EXISTS "${TOLVAQUEN_MINGW_PREFIX}/lib/libz.a")
        message(FATAL_ERROR "TOLVAQUEN_MINGW_PREFIX must name a prefix made by scripts/build-mingw-deps.sh")
    endif()

    # Debian's JUCE takes zlib, libpng and libjpeg from the system, and MinGW has none of them.
    target_include_directories(${target} SYSTEM PUBLIC "${TOLVAQUEN_MINGW_PREFIX}/include")
    target_link_libraries(${target} PUBLIC
        "${TOLVAQUEN_MINGW_PREFIX}/lib/libpng16.a"
        "${TOLVAQUEN_MINGW_PREFIX}/lib/libjpeg.a"
        "${TOLVAQUEN_MINGW_PREFIX}/lib/libz.a")
    # juce_core asks for a bare "z".
    target_link_directories(${target} PUBLIC "${TOLVAQUEN_MINGW_PREFIX}/lib")

    # JUCE 7 has no DirectWrite under MinGW and would warn in every build; text goes through GDI.
    target_compile_definitions(${target} PUBLIC JUCE_USE_DIRECTWRITE=0)
endfunction()

# Without the static runtime the binaries would need MinGW's libstdc++, libgcc and winpthread
# DLLs beside them, which no Windows machine has.
function(tolvaquen_link_static_runtime target)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
endfunction()

function(tolvaquen_configure_windows target)
    if(NOT (MINGW OR (WIN32 AND CMAKE_CROSSCOMPILING)))
        return()
    endif()

    tolvaquen_apply_mingw_settings(${target})

    foreach(kind VST3 Standalone)
        if(TARGET ${target}_${kind})
            tolvaquen_link_static_runtime(${target}_${kind})
        endif()
    endforeach()

    if(TOLVAQUEN_WINDOWS_HOST)
        add_subdirectory("${PROJECT_SOURCE_DIR}/tests/windows" "${PROJECT_BINARY_DIR}/tests/windows")
    endif()
endfunction()
