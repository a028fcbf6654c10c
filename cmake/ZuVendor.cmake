# zu_find_vendor_archive(<file> <out-var>): the full path of a vendored
# source archive, or empty when there is none. Looked for in ZU_VENDOR_DIR,
# beside this checkout (../shared/vendor), and beside the checkout a local
# clone was made from, so that a fresh clone of a checkout finds them too.
set(ZU_VENDOR_DIR "$ENV{ZU_VENDOR_DIR}" CACHE PATH "Folder holding the vendored source archives")

function(zu_find_vendor_archive file out)
    set(candidates "")
    if(ZU_VENDOR_DIR)
        list(APPEND candidates "${ZU_VENDOR_DIR}")
    endif()
    list(APPEND candidates "${CMAKE_SOURCE_DIR}/../shared/vendor")

    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND "${GIT_EXECUTABLE}" remote get-url origin
            WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
            OUTPUT_VARIABLE origin OUTPUT_STRIP_TRAILING_WHITESPACE
            ERROR_QUIET RESULT_VARIABLE failed)
        if(NOT failed AND IS_DIRECTORY "${origin}")
            list(APPEND candidates "${origin}/../shared/vendor")
        endif()
    endif()

    foreach(folder IN LISTS candidates)
        if(EXISTS "${folder}/${file}")
            get_filename_component(found "${folder}/${file}" ABSOLUTE)
            set(${out} "${found}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} "" PARENT_SCOPE)
endfunction()
