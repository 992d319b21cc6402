# JUCE 7.0.5's X11 peer takes the release that X sends for each auto-repeat of a held key for a
# real one whenever the repeat's press has not yet reached its event queue, so a key held on the
# computer keyboard now and then goes up and down again: the on-screen keyboard restarts the note.
# On Linux the GUI module is built from a copy whose peer asks the server for detectable
# auto-repeat (cmake/patches/x11-detectable-auto-repeat.patch); other platforms are unaffected.

include(${CMAKE_CURRENT_LIST_DIR}/JucePatch.cmake)

set(TOLVAQUEN_X11_GUARD_PATCH "${CMAKE_CURRENT_LIST_DIR}/patches/x11-detectable-auto-repeat.patch")

function(tolvaquen_guard_x11_key_repeat)
    if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
        return()
    endif()

    set(module juce_gui_basics)
    set(installed "${JUCE_MODULES_DIR}/${module}")
    set(original "${installed}/${module}.cpp")
    set(peer native/x11/juce_linux_XWindowSystem.cpp)
    set(staging "${CMAKE_BINARY_DIR}/x11-guard/staging")
    set(guarded "${CMAKE_BINARY_DIR}/x11-guard/${module}")

    tolvaquen_expect_juce_source(${module} "${original}" "${TOLVAQUEN_X11_GUARD_PATCH}")

    # The module's source file includes the peer by relative path, so it is copied beside it.
    file(REMOVE_RECURSE "${staging}")
    file(MAKE_DIRECTORY "${staging}/native/x11")
    file(COPY "${original}" DESTINATION "${staging}")
    file(COPY "${installed}/${peer}" DESTINATION "${staging}/native/x11")

    tolvaquen_apply_juce_patch("${TOLVAQUEN_X11_GUARD_PATCH}" "${staging}" "${guarded}"
        "a held computer key would go up and down with X's auto-repeat")

    # Every other file the copy includes by relative path leads back to the installed one, so
    # each header is still read from one place only.
    file(GLOB_RECURSE moduleFiles RELATIVE "${installed}" "${installed}/*.h" "${installed}/*.cpp")
    list(REMOVE_ITEM moduleFiles "${module}.cpp" "${peer}")

    foreach(file IN LISTS moduleFiles)
        file(CONFIGURE OUTPUT "${guarded}/${file}" CONTENT "#include \"${installed}/${file}\"\n" @ONLY)
    endforeach()

    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        "${original}" "${installed}/${peer}")

    tolvaquen_replace_juce_source(${module} "${original}" "${guarded}/${module}.cpp")
endfunction()
