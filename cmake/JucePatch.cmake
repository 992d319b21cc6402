# Applies one of our patches to copies of JUCE source files, so that a fault inside JUCE that
# reaches users through our binaries is mended without touching the installed JUCE. When a JUCE
# update changes the lines a patch touches, the configure stops instead of quietly building the
# unpatched code.

find_program(TOLVAQUEN_PATCH_PROGRAM patch REQUIRED)

# Patches the JUCE files staged in `staging` with `patchFile`; stops the configure when it no
# longer applies, saying what users would get without it (`consequence`).
function(tolvaquen_patch_staged_juce patchFile staging consequence)
    execute_process(
        COMMAND "${TOLVAQUEN_PATCH_PROGRAM}" --strip=1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                --input "${patchFile}"
        WORKING_DIRECTORY "${staging}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)

    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${patchFile} no longer applies to the JUCE in ${JUCE_MODULES_DIR}; "
                            "${consequence}:\n${output}")
    endif()

    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patchFile}")
endfunction()

# Moves the patched files from `staging` to `destination`. Only files whose content changed are
# written again, so a new configure rebuilds nothing.
function(tolvaquen_move_staged_juce staging destination)
    file(GLOB_RECURSE staged RELATIVE "${staging}" "${staging}/*")

    foreach(file IN LISTS staged)
        get_filename_component(folder "${destination}/${file}" DIRECTORY)
        file(MAKE_DIRECTORY "${folder}")
        file(COPY_FILE "${staging}/${file}" "${destination}/${file}" ONLY_IF_DIFFERENT)
    endforeach()

    file(REMOVE_RECURSE "${staging}")
endfunction()

# Patches the files staged in `staging` with `patchFile`, then moves them to `destination`.
function(tolvaquen_apply_juce_patch patchFile staging destination consequence)
    tolvaquen_patch_staged_juce("${patchFile}" "${staging}" "${consequence}")
    tolvaquen_move_staged_juce("${staging}" "${destination}")
endfunction()

# Fails the configure unless `target` still compiles `source`, the file a guard replaces.
function(tolvaquen_expect_juce_source target source patchFile)
    get_target_property(sources ${target} INTERFACE_SOURCES)

    if(NOT source IN_LIST sources)
        message(FATAL_ERROR "${target} no longer compiles ${source}; the guard (${patchFile}) needs a look")
    endif()
endfunction()

# Makes `target` compile `replacement` in place of `original`.
function(tolvaquen_replace_juce_source target original replacement)
    get_target_property(sources ${target} INTERFACE_SOURCES)
    list(REMOVE_ITEM sources "${original}")
    list(APPEND sources "${replacement}")
    set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES ${sources})
endfunction()
