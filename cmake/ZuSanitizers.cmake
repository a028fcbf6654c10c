# ZU_SANITIZE: build everything (JUCE included, which ThreadSanitizer needs
# to see every access) with sanitizers: "address,undefined" (or ON) or
# "thread". Every program of the project then carries the runtime options
# and suppressions below (SanitizerDefaults.cpp); tests that run programs
# built apart (the VST3 validator) preload the runtime instead.
set(ZU_SANITIZE "" CACHE STRING "Sanitizers: address,undefined (or ON) or thread; empty for none")

set(ZU_SANITIZERS "")
if(ZU_SANITIZE)
    if(ZU_SANITIZE STREQUAL "ON" OR ZU_SANITIZE STREQUAL "address,undefined" OR ZU_SANITIZE STREQUAL "address")
        set(ZU_SANITIZERS address,undefined)
        set(ZU_SANITIZER_RUNTIME libasan.so)
    elseif(ZU_SANITIZE STREQUAL "thread")
        set(ZU_SANITIZERS thread)
        set(ZU_SANITIZER_RUNTIME libtsan.so)
    else()
        message(FATAL_ERROR "ZU_SANITIZE: address,undefined or thread, not ${ZU_SANITIZE}")
    endif()
    message(STATUS "Sanitizers: ${ZU_SANITIZERS}")

    add_compile_options(-fsanitize=${ZU_SANITIZERS} -fno-omit-frame-pointer -g1)
    add_link_options(-fsanitize=${ZU_SANITIZERS})
    if(ZU_SANITIZERS MATCHES undefined)
        # Undefined behaviour stops the program, so that a test fails on it.
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()

    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${ZU_SANITIZER_RUNTIME}
        OUTPUT_VARIABLE ZU_SANITIZER_RUNTIME_PATH OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(ZU_SANITIZER_SUPPRESSIONS "${CMAKE_CURRENT_LIST_DIR}/sanitizers")
    set(ZU_SANITIZER_OPTIONS
        "ASAN_OPTIONS=detect_stack_use_after_return=0:halt_on_error=1:verify_asan_link_order=0"
        "LSAN_OPTIONS=suppressions=${ZU_SANITIZER_SUPPRESSIONS}/lsan.supp:print_suppressions=0"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${ZU_SANITIZER_SUPPRESSIONS}/ubsan.supp"
        "TSAN_OPTIONS=halt_on_error=0:second_deadlock_stack=1:suppressions=${ZU_SANITIZER_SUPPRESSIONS}/tsan.supp")
endif()

# zu_sanitizer_defaults(<target>): the runtime options above built into an
# executable, so that it runs alike from CTest and from a shell.
function(zu_sanitizer_defaults target)
    if(ZU_SANITIZERS)
        target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/SanitizerDefaults.cpp")
        target_compile_definitions(${target} PRIVATE
            ZU_SANITIZER_SUPPRESSIONS="${ZU_SANITIZER_SUPPRESSIONS}")
    endif()
endfunction()
