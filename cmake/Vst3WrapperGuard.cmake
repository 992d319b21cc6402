# JUCE 7.0.5's VST 3 wrapper trusts the size stored in front of the "JUCEPrivateData" trailer of
# a component state and reads far outside the block when that size is damaged. The plug-in is
# built from a copy of the wrapper with a small patch of ours that checks the trailer first; the
# installed JUCE stays untouched. When a JUCE update changes the lines the patch touches, the
# configure stops here instead of quietly building the unguarded wrapper.

set(TOLVAQUEN_VST3_GUARD_PATCH "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-private-data.patch")

function(tolvaquen_guard_vst3_wrapper)
    if(NOT TARGET juce_audio_plugin_client_VST3)
        message(FATAL_ERROR "JUCE's VST 3 wrapper target juce_audio_plugin_client_VST3 is missing")
    endif()

    find_program(TOLVAQUEN_PATCH_PROGRAM patch REQUIRED)

    set(module juce_audio_plugin_client)
    set(installed "${JUCE_MODULES_DIR}/${module}")
    set(original "${installed}/${module}_VST3.cpp")
    set(staging "${CMAKE_BINARY_DIR}/vst3-guard/staging")
    set(guarded "${CMAKE_BINARY_DIR}/vst3-guard/${module}")

    get_target_property(sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)

    if(NOT original IN_LIST sources)
        message(FATAL_ERROR "juce_audio_plugin_client_VST3 no longer compiles ${original}; "
                            "the VST 3 wrapper guard (${TOLVAQUEN_VST3_GUARD_PATCH}) needs a look")
    endif()

    # The wrapper's two source files. The module headers come from the installed JUCE.
    file(REMOVE_RECURSE "${staging}")
    file(MAKE_DIRECTORY "${staging}")
    file(COPY "${original}" "${installed}/VST3" DESTINATION "${staging}")

    execute_process(
        COMMAND "${TOLVAQUEN_PATCH_PROGRAM}" --strip=1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                --input "${TOLVAQUEN_VST3_GUARD_PATCH}"
        WORKING_DIRECTORY "${staging}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)

    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${TOLVAQUEN_VST3_GUARD_PATCH} no longer applies to the JUCE in ${installed}; "
                            "the VST 3 wrapper would be built without its guard:\n${output}")
    endif()

    # Only files whose content changed are written again, so a new configure rebuilds nothing.
    file(GLOB_RECURSE staged RELATIVE "${staging}" "${staging}/*")

    foreach(file IN LISTS staged)
        get_filename_component(folder "${guarded}/${file}" DIRECTORY)
        file(MAKE_DIRECTORY "${folder}")
        file(COPY_FILE "${staging}/${file}" "${guarded}/${file}" ONLY_IF_DIFFERENT)
    endforeach()

    file(REMOVE_RECURSE "${staging}")

    # The wrapper includes the module's utility headers by relative path; these lead back to
    # the installed ones, which the module header includes too, so each is read only once.
    file(GLOB utilities RELATIVE "${installed}/utility" "${installed}/utility/*.h")

    foreach(header IN LISTS utilities)
        file(CONFIGURE OUTPUT "${guarded}/utility/${header}"
            CONTENT "#include \"${installed}/utility/${header}\"\n" @ONLY)
    endforeach()

    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        "${TOLVAQUEN_VST3_GUARD_PATCH}" "${installed}/VST3/juce_VST3_Wrapper.cpp")

    list(REMOVE_ITEM sources "${original}")
    list(APPEND sources "${guarded}/${module}_VST3.cpp")
    set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES ${sources})
endfunction()
