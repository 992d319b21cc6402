# JUCE 7.0.5's VST 3 wrapper trusts the size stored in front of the "JUCEPrivateData" trailer of
# a component state and reads far outside the block when that size is damaged. The plug-in is
# built from a copy of the wrapper with a small patch of ours that checks the trailer first; the
# installed JUCE stays untouched. When a JUCE update changes the lines the patch touches, the
# configure stops here instead of quietly building the unguarded wrapper.

include(${CMAKE_CURRENT_LIST_DIR}/JucePatch.cmake)

set(TOLVAQUEN_VST3_GUARD_PATCH "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-private-data.patch")

function(tolvaquen_guard_vst3_wrapper)
    if(NOT TARGET juce_audio_plugin_client_VST3)
        message(FATAL_ERROR "JUCE's VST 3 wrapper target juce_audio_plugin_client_VST3 is missing")
    endif()

    set(module juce_audio_plugin_client)
    set(installed "${JUCE_MODULES_DIR}/${module}")
    set(original "${installed}/${module}_VST3.cpp")
    set(staging "${CMAKE_BINARY_DIR}/vst3-guard/staging")
    set(guarded "${CMAKE_BINARY_DIR}/vst3-guard/${module}")

    tolvaquen_expect_juce_source(juce_audio_plugin_client_VST3 "${original}" "${TOLVAQUEN_VST3_GUARD_PATCH}")

    # The wrapper's two source files. The module headers come from the installed JUCE.
    file(REMOVE_RECURSE "${staging}")
    file(MAKE_DIRECTORY "${staging}")
    file(COPY "${original}" "${installed}/VST3" DESTINATION "${staging}")

    tolvaquen_apply_juce_patch("${TOLVAQUEN_VST3_GUARD_PATCH}" "${staging}" "${guarded}"
        "the VST 3 wrapper would be built without its guard")

    # The wrapper includes the module's utility headers by relative path; these lead back to
    # the installed ones, which the module header includes too, so each is read only once.
    file(GLOB utilities RELATIVE "${installed}/utility" "${installed}/utility/*.h")

    foreach(header IN LISTS utilities)
        file(CONFIGURE OUTPUT "${guarded}/utility/${header}"
            CONTENT "#include \"${installed}/utility/${header}\"\n" @ONLY)
    endforeach()

    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        "${installed}/VST3/juce_VST3_Wrapper.cpp")

    tolvaquen_replace_juce_source(juce_audio_plugin_client_VST3 "${original}" "${guarded}/${module}_VST3.cpp")
endfunction()
