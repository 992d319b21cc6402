# On Linux the GUI module is built from a copy of JUCE 7.0.5's X11 window system with two faults
# mended; other platforms are unaffected.
# - X sends each auto-repeat of a held key as a release and a new press, and the peer takes such
#   a release for a real one whenever the press has not yet reached its event queue: a key held on
#   the computer keyboard now and then restarts its note. The peer asks the server for detectable
#   auto-repeat (cmake/patches/x11-detectable-auto-repeat.patch).
# - Events that one of JUCE's own round trips has read into Xlib's queue wait there until the
#   server next sends something, as the input handler runs only when the connection's socket has
#   something to read: the program may not notice a mouse come to rest or a key let go. A timer
#   hands them on (cmake/patches/x11-queued-events.patch).

include(${CMAKE_CURRENT_LIST_DIR}/JucePatch.cmake)

set(TOLVAQUEN_X11_KEY_REPEAT_PATCH "${CMAKE_CURRENT_LIST_DIR}/patches/x11-detectable-auto-repeat.patch")
set(TOLVAQUEN_X11_QUEUED_EVENTS_PATCH "${CMAKE_CURRENT_LIST_DIR}/patches/x11-queued-events.patch")

function(tolvaquen_guard_x11_peer)
    if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
        return()
    endif()

    set(module juce_gui_basics)
    set(installed "${JUCE_MODULES_DIR}/${module}")
    set(original "${installed}/${module}.cpp")
    set(peer native/x11/juce_linux_XWindowSystem.cpp)
    set(staging "${CMAKE_BINARY_DIR}/x11-guard/staging")
    set(guarded "${CMAKE_BINARY_DIR}/x11-guard/${module}")

    tolvaquen_expect_juce_source(${module} "${original}" "${TOLVAQUEN_X11_KEY_REPEAT_PATCH}")

    # The module's source file includes the peer by relative path, so it is copied beside it.
    file(REMOVE_RECURSE "${staging}")
    file(MAKE_DIRECTORY "${staging}/native/x11")
    file(COPY "${original}" DESTINATION "${staging}")
    file(COPY "${installed}/${peer}" DESTINATION "${staging}/native/x11")

    tolvaquen_patch_staged_juce("${TOLVAQUEN_X11_KEY_REPEAT_PATCH}" "${staging}"
        "a held computer key would go up and down with X's auto-repeat")
    tolvaquen_patch_staged_juce("${TOLVAQUEN_X11_QUEUED_EVENTS_PATCH}" "${staging}"
        "input that a round trip read ahead would wait for the next event")
    tolvaquen_move_staged_juce("${staging}" "${guarded}")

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
