# zu_add_plugin(<target>
#     NAME <product name> CODE <four characters> VERSION <x.y.z>
#     VST3_CATEGORIES <Fx|...> AAX_CATEGORIES <category...> BUNDLE_ID <id>
#     LIBRARY <the product's static library> SOURCES <entry point source...>
#     [FORMATS <VST3|AAX>...] [TEST_ONLY] [HOST_TEST_ARGS <arguments of zu_vst3_host>...])
#
# Declares one plug-in of the family: the VST3 module (and the AAX module
# when ZU_AAX_SDK_PATH names an SDK), linking the product library, the shared
# foundation and the prebuilt JUCE modules; FORMATS limits a product that
# comes in one format only (AAX still needs the SDK). Installed into
# ZU_VST3_INSTALL_DIR unless TEST_ONLY. With tests on, the project's VST3 test host loads the
# module as one CTest test (HOST_TEST_ARGS tell it what to expect beyond the
# family's defaults: one 64-channel bus each way, latency 0), and Steinberg's
# validator checks it as another.

set(ZU_MANUFACTURER_NAME "Morvane Dodover")
set(ZU_MANUFACTURER_CODE "Vmnq")

set(ZU_PLUGIN_FORMATS VST3)
if(ZU_AAX_SDK_PATH)
    juce_set_aax_sdk_path("${ZU_AAX_SDK_PATH}")
    list(APPEND ZU_PLUGIN_FORMATS AAX)
endif()

function(zu_add_plugin target)
    cmake_parse_arguments(ARG "TEST_ONLY" "NAME;CODE;VERSION;BUNDLE_ID;LIBRARY"
        "VST3_CATEGORIES;AAX_CATEGORIES;SOURCES;HOST_TEST_ARGS;FORMATS" ${ARGN})

    set(formats ${ZU_PLUGIN_FORMATS})
    if(ARG_FORMATS)
        set(formats "")
        foreach(format IN LISTS ARG_FORMATS)
            if(format IN_LIST ZU_PLUGIN_FORMATS)
                list(APPEND formats ${format})
            endif()
        endforeach()
    endif()

    string(REPLACE "|" ";" vst3_categories "${ARG_VST3_CATEGORIES}")
    list(TRANSFORM ARG_AAX_CATEGORIES PREPEND ePlugInCategory_ OUTPUT_VARIABLE aax_categories)

    juce_add_plugin(${target}
        PRODUCT_NAME "${ARG_NAME}"
        COMPANY_NAME "${ZU_MANUFACTURER_NAME}"
        PLUGIN_MANUFACTURER_CODE ${ZU_MANUFACTURER_CODE}
        PLUGIN_CODE ${ARG_CODE}
        VERSION ${ARG_VERSION}
        BUNDLE_ID "${ARG_BUNDLE_ID}"
        FORMATS ${formats}
        VST3_CATEGORIES ${vst3_categories}
        AAX_CATEGORY ${aax_categories}
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT FALSE
        NEEDS_MIDI_OUTPUT FALSE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        COPY_PLUGIN_AFTER_BUILD FALSE)

    target_sources(${target} PRIVATE ${ARG_SOURCES})
    # The family has no VST2 modules for a VST3 module to replace.
    target_compile_definitions(${target} PUBLIC JUCE_VST3_CAN_REPLACE_VST2=0)
    target_link_libraries(${target} PRIVATE ${ARG_LIBRARY} zu_shared zu_juce zu_warnings)

    set(bundle "$<GENEX_EVAL:$<TARGET_PROPERTY:${target}_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
    if(ZU_BUILD_TESTS)
        add_test(NAME vst3host.${ARG_NAME}
            COMMAND zu_vst3_host "${bundle}" --name "${ARG_NAME}" ${ARG_HOST_TEST_ARGS})
        set_tests_properties(vst3host.${ARG_NAME} PROPERTIES TIMEOUT 300)
        if(ZU_SANITIZERS)
            # JUCE in the module loads libX11 by name and unloads it with the
            # module, taking the names of what X11 still holds at exit with
            # it; loaded ahead, it stays, and its own leaks are suppressed.
            # The host's MessageManagerLocks, taken on the message thread,
            # leave their mutexes marked as held (see tsan.supp); after 64
            # ThreadSanitizer's deadlock detector fails a check of its own.
            set_tests_properties(vst3host.${ARG_NAME} PROPERTIES
                ENVIRONMENT "LD_PRELOAD=${ZU_SANITIZER_RUNTIME_PATH}:libX11.so.6;TSAN_OPTIONS=detect_deadlocks=0")
        endif()
        # Steinberg's conformance suite, extensive mode: it fails on any
        # failed test of its own.
        add_dependencies(${target}_VST3 vst3_validator)
        add_test(NAME vst3validator.${ARG_NAME} COMMAND "${ZU_VALIDATOR}" -e "${bundle}")
        # A healthy module passes in seconds; one at a time, as ZuDelay prepares
        # a line of over 3 GB at the validator's highest rate.
        set_tests_properties(vst3validator.${ARG_NAME} PROPERTIES TIMEOUT 120 RESOURCE_LOCK vst3validator)
        if(ZU_SANITIZERS)
            # The validator is built without sanitizers: the module's runtime
            # is preloaded into it.
            set_tests_properties(vst3validator.${ARG_NAME} PROPERTIES TIMEOUT 600
                ENVIRONMENT "LD_PRELOAD=${ZU_SANITIZER_RUNTIME_PATH};${ZU_SANITIZER_OPTIONS}")
        endif()
    endif()

    if(NOT ARG_TEST_ONLY)
        # A component of their own, so that installing the plug-ins leaves
        # out what JUCE's own build would install.
        install(DIRECTORY "${bundle}/" DESTINATION "${ZU_VST3_INSTALL_DIR}/${ARG_NAME}.vst3"
            USE_SOURCE_PERMISSIONS COMPONENT zu_plugins)
    endif()
endfunction()

# The warnings every target of the project's own is built with.
add_library(zu_warnings INTERFACE)
target_compile_options(zu_warnings INTERFACE -Wall -Wextra -Wshadow -Wno-unused-parameter)
