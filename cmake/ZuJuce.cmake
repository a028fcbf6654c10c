# JUCE from the system, its modules compiled once into static libraries that
# every plug-in, test and tool links, instead of once per plug-in.
find_package(JUCE 7.0.5 CONFIG REQUIRED)

set(ZU_JUCE_DEFINITIONS
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_DSP_USE_SHARED_FFTW=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

set(ZU_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
    juce_audio_basics juce_audio_formats juce_audio_processors juce_dsp juce_osc)

# zu_add_juce_library(<name> [STANDALONE] [DEFINITIONS ...]): a static library
# holding the modules above. Consumers get the modules' include paths and
# definitions but not their sources. STANDALONE builds it for applications
# (the test host), otherwise for plug-ins.
function(zu_add_juce_library name)
    cmake_parse_arguments(ARG "STANDALONE" "" "DEFINITIONS;MODULES" ${ARGN})
    set(modules ${ZU_JUCE_MODULES} ${ARG_MODULES})

    add_library(${name} STATIC)
    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)

    foreach(module IN LISTS modules)
        target_link_libraries(${name} PRIVATE juce::${module})
        target_include_directories(${name} INTERFACE
            $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions(${name} INTERFACE
            $<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>)
    endforeach()

    target_compile_definitions(${name} PUBLIC ${ZU_JUCE_DEFINITIONS} ${ARG_DEFINITIONS}
        $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1>
        $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1>)
    if(ARG_STANDALONE)
        target_compile_definitions(${name} PUBLIC JUCE_STANDALONE_APPLICATION=1)
    else()
        # Plug-in targets get JUCE_STANDALONE_APPLICATION from JUCE itself (0).
        target_compile_definitions(${name} PRIVATE JUCE_STANDALONE_APPLICATION=0
            INTERFACE $<$<NOT:$<BOOL:$<TARGET_PROPERTY:JUCE_IS_PLUGIN>>>:JUCE_STANDALONE_APPLICATION=0>)
    endif()
    target_compile_features(${name} PUBLIC cxx_std_17)
    # Debian's JUCE decodes images with the system's libpng and libjpeg.
    target_link_libraries(${name} PUBLIC juce::juce_recommended_config_flags juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endfunction()

zu_add_juce_library(zu_juce)
