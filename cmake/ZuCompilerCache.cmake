# ccache when present; paths are made relative to the source tree so that
# separate checkouts of the project share the cache.
find_program(ZU_CCACHE ccache)
if(ZU_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(launcher "${CMAKE_COMMAND}" -E env
        "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" "CCACHE_NOHASHDIR=true" "CCACHE_SLOPPINESS=pch_defines,time_macros"
        "${ZU_CCACHE}")
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
