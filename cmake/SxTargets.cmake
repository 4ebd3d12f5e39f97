# Helpers that every folder uses to declare its library, tests, benches and
# fuzz targets, so that flags, the shared precompiled header and test
# registration stay the same everywhere.

# One precompiled header for the whole tree (QtCore and the standard library).
# Every library and test reuses it instead of compiling its own.
function(sx_add_pch_target)
  add_library(sx_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_anchor.cpp)
  target_link_libraries(sx_pch PUBLIC Qt5::Core)
  # Named in angle brackets so the generated wrapper holds no absolute path:
  # a fresh clone in another folder then hits the same ccache entries.
  target_include_directories(sx_pch PUBLIC ${CMAKE_SOURCE_DIR}/cmake)
  target_precompile_headers(sx_pch PRIVATE "<sx_pch.h>")
  _sx_pch_cache_options(sx_pch)
endfunction()

# What lets ccache hit with a precompiled header: gcc hashes the
# preprocessed header instead of refusing the .gch; clang leaves out the
# header's time.
function(_sx_pch_cache_options target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PUBLIC -fpch-preprocess)
  elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PUBLIC -Xclang -fno-pch-timestamp)
  endif()
endfunction()

# The test programs' precompiled header (cmake/sx_test_pch.h), built with
# the test sources' own flags. QtTest's headers look at QT_NETWORK_LIB, so
# gcc refuses a header built without it in a test that links QtNetwork
# (through QtMultimedia too), and the other way round: those tests get
# sx_test_pch_network, the same header built with it.
function(sx_add_test_pch_target)
  if(SX_FUZZ)
    return()
  endif()
  find_package(Qt5 5.15 REQUIRED COMPONENTS Network)
  foreach(_pch sx_test_pch sx_test_pch_network)
    add_library(${_pch} STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_anchor.cpp)
    target_link_libraries(${_pch} PUBLIC Qt5::Core Qt5::Widgets Qt5::Test)
    target_include_directories(${_pch} PUBLIC ${CMAKE_SOURCE_DIR}/cmake)
    target_precompile_headers(${_pch} PRIVATE "<sx_test_pch.h>")
    if(NOT SX_TEST_DEBUG_INFO)
      target_compile_options(${_pch} PRIVATE -g0)
    endif()
    target_compile_options(${_pch} PRIVATE ${SX_TEST_OPTIMIZATION})
    _sx_pch_cache_options(${_pch})
  endforeach()
  target_link_libraries(sx_test_pch_network PUBLIC Qt5::Network)
endfunction()

# Whether any of the targets brings Qt5::Network's compile definitions, by
# itself or through the usage requirements of what it links.
function(_sx_brings_qt_network out)
  set(_seen)
  set(_todo ${ARGN})
  while(_todo)
    list(POP_FRONT _todo _item)
    if(_item STREQUAL "Qt5::Network")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(_item IN_LIST _seen OR NOT TARGET ${_item})
      continue()
    endif()
    list(APPEND _seen ${_item})
    get_target_property(_links ${_item} INTERFACE_LINK_LIBRARIES)
    if(_links)
      # A static library's private links show as $<LINK_ONLY:...>: they
      # link, but bring no definitions.
      list(FILTER _links EXCLUDE REGEX "^\\$<LINK_ONLY:")
      list(APPEND _todo ${_links})
    endif()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# The fuzz build (clang) uses it too. clang's precompiled headers hold
# absolute paths, so a fresh clone in another folder misses ccache for the
# fuzz objects; a cold build (CI's) takes half the time with it.
function(_sx_use_pch target)
  target_precompile_headers(${target} REUSE_FROM sx_pch)
  target_link_libraries(${target} PRIVATE sx_pch)
endfunction()

# A library's sources are compiled in batches of this many (unity build):
# each batch parses the folder's headers and Qt's once instead of once per
# source. A source that must not share a batch is listed in
# cmake/unity_alone.txt (docs/testing.md, "What the build costs").
option(SX_UNITY "Compile the libraries' sources in batches" ON)
set(SX_UNITY_BATCH 8 CACHE STRING "Sources per batch of a library's unity build")
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/unity_alone.txt)
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/unity_alone.txt _sx_unity_alone REGEX "^[^#]")
list(TRANSFORM _sx_unity_alone REPLACE "[ \t]*#.*$" "")
set(SX_UNITY_ALONE ${_sx_unity_alone})

# At the end of a folder, when its libraries have all their sources
# (target_sources too): those of cmake/unity_alone.txt, and generated ones
# (compiled resources: each holds the same file-local names as every other),
# are compiled alone.
function(_sx_unity_alone_sources)
  get_property(_targets DIRECTORY PROPERTY SX_UNITY_TARGETS)
  foreach(_target IN LISTS _targets)
    get_target_property(_sources ${_target} SOURCES)
    foreach(_source IN LISTS _sources)
      if(_source MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(_abs ${_source} ABSOLUTE)
      file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_abs})
      if(_abs MATCHES "^${CMAKE_BINARY_DIR}/" OR _rel IN_LIST SX_UNITY_ALONE)
        set_source_files_properties(${_source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()

# sx_add_library(name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library of one source folder; its folder's parent is the include root.
function(sx_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  if(SX_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${SX_UNITY_BATCH})
    get_property(_deferred DIRECTORY PROPERTY SX_UNITY_ALONE_DEFERRED)
    if(NOT _deferred)
      set_property(DIRECTORY PROPERTY SX_UNITY_ALONE_DEFERRED TRUE)
      cmake_language(DEFER CALL _sx_unity_alone_sources)
    endif()
    set_property(DIRECTORY APPEND PROPERTY SX_UNITY_TARGETS ${name})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  _sx_use_pch(${name})
  _sx_skip_pch_of_empty_mocs(${name} ${ARG_SOURCES})
endfunction()

# Test executables link every library statically; with debug sections each is
# about 100 MB, and a build of all of them fills gigabytes. They keep their
# symbols (backtraces name functions) but not the debug sections unless this
# is on (for gdb on a test). Without it the tests' own sources are compiled
# without debug information too (the link would drop it anyway), which is a
# fifth of a 2-core build's compile time.
option(SX_TEST_DEBUG_INFO "Keep debug sections in test executables" OFF)
# gold links the test executables in a third of the default linker's time;
# with clang, lld (gold warns about every symbol of clang's AddressSanitizer
# runtime in the tests built with it).
set(SX_TEST_LINKER)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  find_program(SX_LLD_LINKER ld.lld)
  if(SX_LLD_LINKER)
    set(SX_TEST_LINKER lld)
  endif()
endif()
if(NOT SX_TEST_LINKER)
  find_program(SX_GOLD_LINKER ld.gold)
  if(SX_GOLD_LINKER)
    set(SX_TEST_LINKER gold)
  endif()
endif()
# The tests' own sources (not the libraries they test, which keep the
# build's flags) are not optimised: -O0 compiles them in three quarters of
# -O1's time (the tests' objects are two fifths of a cold build), and
# test code spends its time in the libraries (the slowest tests took 1-7 %
# longer). The test precompiled header gets the same level, which it must
# match.
set(SX_TEST_OPTIMIZATION $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O0>)

# The headers among a target's sources, or beside them (Foo.h of Foo.cpp),
# that declare a Q_OBJECT, Q_GADGET or Q_NAMESPACE: AUTOMOC compiles their
# moc output in the target's mocs_compilation.cpp. A test's own classes are
# moc'ed into tst_foo.moc, which its source includes.
function(_sx_moc_headers out)
  set(_found)
  foreach(_source IN LISTS ARGN)
    if(_source MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(_abs ${_source} ABSOLUTE)
    if(_abs MATCHES "^${CMAKE_BINARY_DIR}/")
      # Generated (compiled resources, a key header): nothing to moc.
      continue()
    endif()
    get_filename_component(_ext ${_source} LAST_EXT)
    get_filename_component(_base ${_abs} NAME_WLE)
    get_filename_component(_dir ${_abs} DIRECTORY)
    set(_headers)
    if(_ext MATCHES "^\\.(h|hh|hpp|hxx)$")
      list(APPEND _headers ${_abs})
    endif()
    foreach(_beside ${_base}.h ${_base}_p.h ${_base}.hpp)
      if(EXISTS ${_dir}/${_beside})
        list(APPEND _headers ${_dir}/${_beside})
      endif()
    endforeach()
    foreach(_header IN LISTS _headers)
      file(STRINGS ${_header} _moc REGEX "Q_(OBJECT|GADGET|NAMESPACE)" LIMIT_COUNT 1)
      if(_moc)
        list(APPEND _found ${_header})
      endif()
    endforeach()
  endforeach()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# Without such a header the file is empty, and compiling it with a
# precompiled header costs up to a second for nothing.
function(_sx_skip_pch_of_empty_mocs target)
  _sx_moc_headers(_headers ${ARGN})
  if(NOT _headers)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# A test whose classes are all declared in its sources (no header to moc)
# gets no AUTOMOC: one moc run per source that includes its .moc, without
# the include paths. AUTOMOC's step would start cmake, hand moc every
# include path (moc then reads all of Qt's headers the source includes:
# a third of a second, for the same output; a test class's declaration
# depends on no macro of a header) and compile an empty
# mocs_compilation.cpp: a tenth of a test's build on 2 cores.
function(_sx_test_moc target)
  _sx_moc_headers(_headers ${ARGN})
  set(_mocs)
  foreach(_source IN LISTS ARGN)
    if(_source MATCHES "^\\$<" OR NOT _source MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(_abs ${_source} ABSOLUTE)
    if(_abs MATCHES "^${CMAKE_BINARY_DIR}/")
      continue()
    endif()
    file(STRINGS ${_abs} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*(\\.moc|moc_[^\">]*)[\">]")
    foreach(_include IN LISTS _includes)
      if(NOT _include MATCHES "[\"<]([^/\">]+\\.moc)[\">]")
        # moc_foo.cpp or a .moc in another folder: AUTOMOC's business.
        set(_headers ${_abs})
        break()
      endif()
      list(APPEND _mocs "${_abs}|${CMAKE_MATCH_1}")
    endforeach()
  endforeach()
  if(_headers)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    _sx_skip_pch_of_empty_mocs(${target} ${ARGN})
    return()
  endif()
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc)
  foreach(_moc IN LISTS _mocs)
    string(REPLACE "|" ";" _moc "${_moc}")
    list(GET _moc 0 _source)
    list(GET _moc 1 _name)
    add_custom_command(OUTPUT ${_dir}/${_name}
      COMMAND Qt5::moc --output-dep-file --dep-file-path ${_dir}/${_name}.d -o ${_dir}/${_name} ${_source}
      DEPENDS ${_source}
      DEPFILE ${_dir}/${_name}.d
      COMMENT "Moc of ${_name}"
      VERBATIM)
    target_sources(${target} PRIVATE ${_dir}/${_name})
  endforeach()
  target_include_directories(${target} PRIVATE ${_dir})
endfunction()

# The test precompiled header a target shares: the one with QtNetwork when
# the given links bring it.
function(_sx_use_test_pch target)
  _sx_brings_qt_network(_network ${ARGN})
  set(_pch sx_test_pch)
  if(_network)
    set(_pch sx_test_pch_network)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${_pch})
  target_link_libraries(${target} PRIVATE ${_pch})
endfunction()

# sx_test_code(target): test code that is no QtTest executable (the guards
# every test links, the drivers the end-to-end tests load into the
# programs, a stand-in program) gets the test sources' flags: no debug
# information unless SX_TEST_DEBUG_INFO, SX_TEST_OPTIMIZATION, and the test
# precompiled header. Call it after the target's links.
function(sx_test_code target)
  if(SX_FUZZ)
    return()
  endif()
  if(NOT SX_TEST_DEBUG_INFO)
    target_compile_options(${target} PRIVATE -g0)
  endif()
  target_compile_options(${target} PRIVATE ${SX_TEST_OPTIMIZATION})
  get_target_property(_links ${target} LINK_LIBRARIES)
  _sx_use_test_pch(${target} ${_links})
  get_target_property(_automoc ${target} AUTOMOC)
  if(_automoc)
    get_target_property(_sources ${target} SOURCES)
    _sx_skip_pch_of_empty_mocs(${target} ${_sources})
  endif()
endfunction()

# sx_add_qtest(name [ASAN] SOURCES ... LIBS ... [ENV VAR=value ...])
# A QtTest executable registered with ctest, run headless; SX_SOURCE_DIR in
# its environment names the source tree (tests/support/TestPaths.h).
# ASAN builds the test's own sources with AddressSanitizer in every build
# (without the shared precompiled header, whose flags differ); a test that
# lists a library's sources among its own checks that code too.
function(sx_add_qtest name)
  cmake_parse_arguments(ARG "ASAN" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # sx_test_support brings the guards every test carries (tests/support/QtFaultGuard.h).
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} sx_test_support Qt5::Test)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  _sx_test_moc(${name} ${ARG_SOURCES})
  if(NOT SX_TEST_DEBUG_INFO)
    target_compile_options(${name} PRIVATE -g0)
    target_link_options(${name} PRIVATE -Wl,--strip-debug)
  endif()
  if(SX_TEST_LINKER)
    target_link_options(${name} PRIVATE -fuse-ld=${SX_TEST_LINKER})
  endif()
  # QtTest stops a test function after 5 minutes of its own, which a busy
  # 2-core machine reaches: ctest's limit below is the one that counts.
  # The programs' log folders (XDG_STATE_HOME) are the test's own: tests
  # running side by side never write one another's logs, nor the user's.
  set(_env "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=1500000;SX_SOURCE_DIR=${CMAKE_SOURCE_DIR};SX_LOOP_RECORD=${SX_LOOP_RECORDS};XDG_STATE_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}.state;${ARG_ENV}")
  if(ARG_ASAN AND NOT SX_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=address -fno-omit-frame-pointer)
    target_link_options(${name} PRIVATE -fsanitize=address)
    # The test's own sources at the tests' level; the library sources it
    # checks keep the build's.
    foreach(_source IN LISTS ARG_SOURCES)
      if(NOT _source MATCHES "^\\$<")
        get_filename_component(_abs ${_source} ABSOLUTE)
        if(_abs MATCHES "^${CMAKE_SOURCE_DIR}/tests/")
          set_property(SOURCE ${_source} APPEND PROPERTY COMPILE_OPTIONS ${SX_TEST_OPTIMIZATION})
        endif()
      endif()
    endforeach()
    # Qt and the font libraries keep allocations until exit on purpose.
    list(APPEND _env "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
  elseif(NOT SX_FUZZ)
    _sx_use_test_pch(${name} ${ARG_LIBS})
    target_compile_options(${name} PRIVATE ${SX_TEST_OPTIMIZATION})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  # A test not yet in tests/test_limits.txt gets this limit; the table's
  # limit replaces it at the end of the folder (sx_apply_test_limits).
  # Every test is followed by the check that its fixtures left no loop
  # device attached (tests/CMakeLists.txt, tst_fixture_loops_detached).
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${_env}" TIMEOUT 600 FIXTURES_REQUIRED sx_loop_devices)
  sx_defer_test_limits()
endfunction()

# Each test's ctest limit lives in tests/test_limits.txt, one "name seconds"
# a line: about three times the test's time in a full parallel run on a
# loaded machine, and at least 60 s (scripts/test-limits writes it from
# ctest's logs). A test that hangs then costs minutes, not the half hour a
# limit for every test would have to allow.
function(sx_read_test_limits file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(STRINGS ${file} _lines REGEX "^[^#]")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^([^ \t]+)[ \t]+([0-9]+)$")
      set_property(GLOBAL PROPERTY SX_TEST_LIMIT_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
    endif()
  endforeach()
endfunction()

# Gives every test of the current folder its limit from the table, and the
# same number as its cost: in a fresh build folder, which has no times of
# an earlier run, ctest then starts the longest tests first and no long
# test is left to run alone at the end. It also joins the tests that share
# a fixture (sx_share_fixture) to its setup, and puts the tests' own
# interpreters (tests/CMakeLists.txt) first on their PATH.
function(sx_apply_test_limits)
  get_property(_tests DIRECTORY PROPERTY TESTS)
  get_property(_path_first GLOBAL PROPERTY SX_TEST_PATH_FIRST)
  foreach(_test IN LISTS _tests)
    if(_path_first)
      set_property(TEST ${_test} APPEND PROPERTY ENVIRONMENT_MODIFICATION "PATH=path_list_prepend:${_path_first}")
    endif()
    get_property(_limit GLOBAL PROPERTY SX_TEST_LIMIT_${_test})
    if(_limit)
      set_tests_properties(${_test} PROPERTIES TIMEOUT ${_limit} COST ${_limit})
    endif()
    get_property(_shared GLOBAL PROPERTY SX_TEST_SHARED_FIXTURES_${_test})
    foreach(_fixture IN LISTS _shared)
      set_property(TEST ${_test} APPEND PROPERTY FIXTURES_REQUIRED ${_fixture})
    endforeach()
    if(_shared)
      # The scripts it waits for, and no other: a shared folder of another
      # script may be removed while it copies it.
      get_property(_scripts GLOBAL PROPERTY SX_TEST_SHARED_SCRIPTS_${_test})
      list(JOIN _scripts "," _scripts)
      set_property(TEST ${_test} APPEND PROPERTY ENVIRONMENT "SX_SHARED_FIXTURES=${SX_SHARED_FIXTURES}"
        "SX_SHARED_SCRIPTS=${_scripts}")
    endif()
    get_test_property(${_test} RUN_SERIAL _serial)
    if(_serial)
      get_test_property(${_test} FIXTURES_REQUIRED _required)
      set_property(GLOBAL APPEND PROPERTY SX_RUN_ALONE ${_test})
      set_property(GLOBAL PROPERTY SX_RUN_ALONE_NEEDS_${_test} ${_required})
    endif()
  endforeach()
  # The tests that run alone (RUN_SERIAL) run first. Once other tests run,
  # ctest starts such a test only when none is left: they ended the run
  # with every other core idle (a fifth of a 2-core run's suite), where at
  # the start the fuzz check beside the suite (scripts/test) takes those
  # cores for its build. ctest starts first what other tests wait for, so
  # each shared fixture's setup (this folder's, made after its subfolders
  # have added every test) waits for the tests run alone that do not
  # need it. A test run alone that needs a shared fixture still runs at
  # the end.
  get_property(_alone GLOBAL PROPERTY SX_RUN_ALONE)
  set(_before)
  foreach(_test IN LISTS _alone)
    get_property(_needs GLOBAL PROPERTY SX_RUN_ALONE_NEEDS_${_test})
    # Only sx_loop_devices, which no test sets up.
    if(_needs STREQUAL "sx_loop_devices")
      list(APPEND _before ${_test})
    endif()
  endforeach()
  get_property(_fixtures GLOBAL PROPERTY SX_SHARED_FIXTURE_NAMES)
  foreach(_fixture IN LISTS _fixtures)
    if(_before AND TEST ${_fixture}_shared)
      set_property(TEST ${_fixture}_shared APPEND PROPERTY DEPENDS ${_before})
    endif()
  endforeach()
endfunction()

# sx_share_fixture(script TESTS test...): the fixture script
# (tests/fixtures/<script>, which takes the folder to write as its one
# argument and writes nothing that names that folder) is made once per ctest
# run by a setup test, before the tests named, and removed after them; each
# of them copies it instead of running the script (support/FixtureRun.h).
# Call it before the folders that add those tests.
set(SX_SHARED_FIXTURES ${CMAKE_BINARY_DIR}/tests/shared_fixtures)
# Where tests/fixtures/loops.sh records the loop devices fixture scripts attach.
set(SX_LOOP_RECORDS ${CMAKE_BINARY_DIR}/tests/loop_records)
function(sx_share_fixture script)
  cmake_parse_arguments(ARG "" "" "TESTS" ${ARGN})
  string(REGEX REPLACE "\\.[a-z]+$" "" _fixture ${script})
  set_property(GLOBAL APPEND PROPERTY SX_SHARED_FIXTURE_NAMES ${_fixture})
  add_test(NAME ${_fixture}_shared
    COMMAND ${CMAKE_COMMAND} -DSCRIPT=${CMAKE_SOURCE_DIR}/tests/fixtures/${script}
            -DOUT=${SX_SHARED_FIXTURES}/${script} -P ${CMAKE_SOURCE_DIR}/tests/support/SharedFixture.cmake)
  add_test(NAME ${_fixture}_shared_removed
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${SX_SHARED_FIXTURES}/${script} ${SX_SHARED_FIXTURES}/${script}.made)
  # Its tests wait for it: it starts first.
  set_tests_properties(${_fixture}_shared PROPERTIES FIXTURES_SETUP ${_fixture} TIMEOUT 1800 COST 100000
    ENVIRONMENT "SX_LOOP_RECORD=${SX_LOOP_RECORDS}" FIXTURES_REQUIRED sx_loop_devices)
  set_tests_properties(${_fixture}_shared_removed PROPERTIES FIXTURES_CLEANUP ${_fixture} TIMEOUT 60)
  foreach(_test IN LISTS ARG_TESTS)
    set_property(GLOBAL APPEND PROPERTY SX_TEST_SHARED_FIXTURES_${_test} ${_fixture})
    set_property(GLOBAL APPEND PROPERTY SX_TEST_SHARED_SCRIPTS_${_test} ${script})
  endforeach()
endfunction()

# Runs sx_apply_test_limits once at the end of the current folder, after
# every add_test and set_tests_properties of its own.
function(sx_defer_test_limits)
  get_property(_deferred DIRECTORY PROPERTY SX_TEST_LIMITS_DEFERRED)
  if(NOT _deferred)
    set_property(DIRECTORY PROPERTY SX_TEST_LIMITS_DEFERRED TRUE)
    cmake_language(DEFER CALL sx_apply_test_limits)
  endif()
endfunction()

# sx_add_bench(name SOURCES ... LIBS ...): built, never run by ctest.
function(sx_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  _sx_use_pch(${name})
endfunction()

# sx_add_fuzz(name SOURCES ... LIBS ...): a libFuzzer target (SX_FUZZ=ON only).
# lld links one in a fifth of the default linker's time (gold warns about
# every AddressSanitizer symbol).
if(SX_FUZZ AND NOT SX_LLD_LINKER)
  find_program(SX_LLD_LINKER ld.lld)
endif()
function(sx_add_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address)
  if(SX_LLD_LINKER)
    target_link_options(${name} PRIVATE -fuse-ld=lld)
  endif()
  _sx_use_pch(${name})
  set_property(GLOBAL APPEND PROPERTY SX_FUZZ_TARGETS ${name})
  add_dependencies(sx_fuzz_all ${name})
endfunction()

# sx_draw_pictures(out_var NAME name TABLE file.tsv WHAT "the ... pictures")
# Draws the pictures of a table with tools/mkpictures into the current build
# folder and compiles them into a resource source file, whose path lands in
# out_var (add it to a library's sources; Q_INIT_RESOURCE(name) registers it).
function(sx_draw_pictures out_var)
  cmake_parse_arguments(ARG "" "NAME;TABLE;WHAT" "" ${ARGN})
  find_program(SX_CONVERT convert REQUIRED)
  find_path(SX_ROBOTO_DIR Roboto-Regular.ttf
    PATHS /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF
    NO_DEFAULT_PATH REQUIRED)
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/pictures)
  file(GLOB _glyphs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/glyphs/*.svg)
  add_custom_command(
    OUTPUT ${_dir}/sx_pictures.qrc
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_dir}/pictures
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:sx_mkpictures> ${ARG_TABLE}
            ${CMAKE_SOURCE_DIR}/resources/glyphs ${SX_ROBOTO_DIR}/Roboto-Bold.ttf ${_dir} ${SX_CONVERT}
    DEPENDS sx_mkpictures ${ARG_TABLE} ${_glyphs}
    COMMENT "Drawing ${ARG_WHAT}"
    VERBATIM)
  set(_source ${CMAKE_CURRENT_BINARY_DIR}/qrc_${ARG_NAME}.cpp)
  add_custom_command(
    OUTPUT ${_source}
    COMMAND Qt5::rcc --name ${ARG_NAME} --no-compress --output ${_source} ${_dir}/sx_pictures.qrc
    DEPENDS ${_dir}/sx_pictures.qrc
    COMMENT "Compiling ${ARG_WHAT}"
    VERBATIM)
  set(${out_var} ${_source} PARENT_SCOPE)
endfunction()

# A program's empty translation catalogues: FOLDER/<code>/LANG_<code>.qm in
# the build folder for each of the eleven interface languages, written by
# target NAME (part of ALL). Every language shows English until real
# translations replace them.
function(sx_write_catalogues)
  cmake_parse_arguments(ARG "" "NAME;FOLDER;WHAT" "" ${ARGN})
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(_languages EN DE FR IT ES JA CN KO DU BR HI)
  set(_catalogues)
  foreach(_code IN LISTS _languages)
    list(APPEND _catalogues ${CMAKE_BINARY_DIR}/${ARG_FOLDER}/${_code}/LANG_${_code}.qm)
  endforeach()
  add_custom_command(
    OUTPUT ${_catalogues}
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/app/resources/make_catalogues.py
            ${CMAKE_BINARY_DIR}/${ARG_FOLDER} ${_languages}
    DEPENDS ${CMAKE_SOURCE_DIR}/app/resources/make_catalogues.py
    COMMENT "Writing ${ARG_WHAT}"
    VERBATIM)
  add_custom_target(${ARG_NAME} ALL DEPENDS ${_catalogues})
endfunction()
