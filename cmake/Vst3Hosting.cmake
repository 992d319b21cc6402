# For the programs that load the built Tolvaquen.vst3 through JUCE's own VST 3 hosting, as a
# digital audio workstation does (the host tests and the component-state fuzzer). They compile
# the JUCE modules they need themselves and never link the instrument's code.
function(tolvaquen_add_vst3_hosting target)
    target_compile_definitions(${target}
        PRIVATE
            JUCE_PLUGINHOST_VST3=1
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=0
            JUCE_USE_FLAC=0
            JUCE_USE_OGGVORBIS=0
            JUCE_DISPLAY_SPLASH_SCREEN=0
            TOLVAQUEN_VST3_BUNDLE="$<TARGET_FILE_DIR:Tolvaquen_VST3>/../..")
    target_link_libraries(${target} PRIVATE juce::juce_audio_processors juce::juce_recommended_config_flags)
    add_dependencies(${target} Tolvaquen_VST3)
endfunction()
