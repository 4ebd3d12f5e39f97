# ccache as compiler launcher. The cache lives outside the work tree (ccache's
# own default under the user's cache folder), and the settings below keep hits
# with precompiled headers (across fresh clones in other folders only for
# objects without one: clang's headers name the clone's folder). The
# depend mode takes the headers from the compiler's dependency file instead of
# running the preprocessor first: a cold build (a fresh machine's) pays for
# the compile alone instead of a preprocessor run before it: about 5 % less
# CPU time.
option(SX_CCACHE "Use ccache when it is installed" ON)
if(SX_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(SX_CCACHE_PROGRAM ccache)
  if(SX_CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env
        CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
        CCACHE_NOHASHDIR=1
        CCACHE_DEPEND=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${SX_CCACHE_PROGRAM})
    message(STATUS "ccache: ${SX_CCACHE_PROGRAM}")
  endif()
endif()
