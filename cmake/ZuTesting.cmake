# zu_add_test_executable(<name> SOURCES ... LIBRARIES ... [USER_INPUT]
# [DISCOVERY ...] [PROPERTIES ...]): a GoogleTest program with the project's
# test main (JUCE initialised on the main thread), its tests registered with
# CTest one by one. Pictures the tests render land in build/gallery, beside
# the widget gallery. USER_INPUT: the tests drive windows with mouse and keys,
# so each runs on a virtual display of its own, where no other test's window
# takes the keyboard focus or moves the pointer. DISCOVERY
# passes further options to gtest_discover_tests (a TEST_FILTER), PROPERTIES
# further CTest properties of every registered test.
function(zu_add_test_executable name)
    cmake_parse_arguments(ARG "USER_INPUT" "" "SOURCES;LIBRARIES;DISCOVERY;PROPERTIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_USER_INPUT)
        target_sources(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/PrivateDisplayForTheProgram.cpp")
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} zu_test_support zu_warnings)
    zu_sanitizer_defaults(${name})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 ${ARG_DISCOVERY}
        PROPERTIES TIMEOUT 600 ENVIRONMENT "ZU_RENDER_DIR=${CMAKE_BINARY_DIR}/gallery" ${ARG_PROPERTIES})
endfunction()

# zu_add_benchmark(<name> SOURCES ... LIBRARIES ...): a Google Benchmark
# program that prints figures. Built with the tests, never run by CTest.
find_package(benchmark REQUIRED)
function(zu_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} zu_test_support benchmark::benchmark zu_warnings)
    zu_sanitizer_defaults(${name})
endfunction()
