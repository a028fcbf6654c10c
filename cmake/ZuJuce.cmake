# JUCE 7.0.9, taken with FetchContent from the vendored archive (its hash
# checked) or, where there is none, from the JUCE repository's tag. Its
# modules are compiled once into static libraries that every plug-in, test
# and tool links, instead of once per plug-in.
include(FetchContent)
include(ZuVendor)

set(ZU_JUCE_VERSION 7.0.9)

# Small patches to JUCE where it breaks a rule of the family's (each file
# says why), applied to the fetched sources; JUCE itself is not forked.
set(ZU_JUCE_PATCHES "${CMAKE_CURRENT_LIST_DIR}/patches/juce-audio-buffer-channel-space.patch")
# The patches' hash is part of the command, so that a changed patch is applied again.
set(patches_hash "")
foreach(patch IN LISTS ZU_JUCE_PATCHES)
    file(SHA256 "${patch}" hash)
    string(APPEND patches_hash ${hash})
endforeach()
string(SHA256 patches_hash "${patches_hash}")
set(juce_patch PATCH_COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=<SOURCE_DIR> -DPATCHES_HASH=${patches_hash}
    -P "${CMAKE_CURRENT_LIST_DIR}/ZuApplyPatches.cmake" ${ZU_JUCE_PATCHES})

zu_find_vendor_archive(JUCE-${ZU_JUCE_VERSION}.tar.xz juce_archive)
if(juce_archive)
    message(STATUS "JUCE ${ZU_JUCE_VERSION} from ${juce_archive}")
    FetchContent_Declare(juce
        URL "${juce_archive}"
        URL_HASH SHA256=8b27af34be805516e3bd622afb9e5085572e9f78279c4dc596e82ff75561fc75
        DOWNLOAD_EXTRACT_TIMESTAMP TRUE
        ${juce_patch})
else()
    message(STATUS "JUCE ${ZU_JUCE_VERSION} from the JUCE repository")
    FetchContent_Declare(juce
        GIT_REPOSITORY https://github.com/juce-framework/JUCE.git
        GIT_TAG ${ZU_JUCE_VERSION}
        GIT_SHALLOW TRUE
        ${juce_patch})
endif()

# JUCE builds its helper tool at configure time in a build of its own; let
# that build use the compiler cache too.
if(ZU_CCACHE)
    set(ENV{CMAKE_C_COMPILER_LAUNCHER} "${ZU_CCACHE}")
    set(ENV{CMAKE_CXX_COMPILER_LAUNCHER} "${ZU_CCACHE}")
endif()
FetchContent_MakeAvailable(juce)

# A plug-in's wrapper would otherwise compile every module the client
# depends on once more for each plug-in; those come from zu_juce below, so
# the client keeps only the VST3 interface headers.
set_property(TARGET juce_audio_plugin_client PROPERTY INTERFACE_LINK_LIBRARIES juce_vst3_headers)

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
        target_include_directories(${name} SYSTEM INTERFACE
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
    target_link_libraries(${name} PUBLIC juce::juce_recommended_config_flags)
endfunction()

zu_add_juce_library(zu_juce)
