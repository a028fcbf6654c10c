# cmake -DSOURCE_DIR=<dir> -P ZuApplyPatches.cmake <patch>...
# Applies each patch (-p1) to SOURCE_DIR once: a patch already in place is
# left alone, so that FetchContent may run the step again on the same tree.
find_program(PATCH_PROGRAM patch REQUIRED)

math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
    set(argument "${CMAKE_ARGV${i}}")
    if(NOT argument MATCHES "\\.patch$")
        continue()
    endif()
    execute_process(COMMAND "${PATCH_PROGRAM}" -p1 -R --dry-run --force --silent -i "${argument}"
        WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE already OUTPUT_QUIET ERROR_QUIET)
    if(already EQUAL 0)
        continue()
    endif()
    execute_process(COMMAND "${PATCH_PROGRAM}" -p1 --forward --force --silent -i "${argument}"
        WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "Cannot apply ${argument} to ${SOURCE_DIR}; an older version of it may be "
            "in place: remove the build's _deps/juce-* folders and configure again")
    endif()
endforeach()
