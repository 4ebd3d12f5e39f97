# Compiles renamed_step_unit.cpp (syntax only) three times: as it stands,
# which must succeed, then with a page's check and with a menu step
# renamed, which must each fail on the name that no longer overrides.
# SX_CONFIG names the file with SX_CXX and SX_INCLUDES; SX_SOURCE_DIR the
# source tree.
include(${SX_CONFIG})

set(_unit ${SX_SOURCE_DIR}/tests/ui/main/renamed_step_unit.cpp)
set(_args -std=c++17 -fPIC -fsyntax-only -I${SX_SOURCE_DIR})
foreach(_dir IN LISTS SX_INCLUDES)
  list(APPEND _args -isystem ${_dir})
endforeach()

function(compile define result errors)
  set(_extra)
  if(define)
    set(_extra -D${define})
  endif()
  execute_process(COMMAND ${SX_CXX} ${_args} ${_extra} ${_unit}
                  RESULT_VARIABLE _rc ERROR_VARIABLE _err OUTPUT_VARIABLE _out TIMEOUT 300)
  set(${result} "${_rc}" PARENT_SCOPE)
  set(${errors} "${_out}${_err}" PARENT_SCOPE)
endfunction()

compile("" _rc _log)
if(NOT _rc STREQUAL "0")
  message(FATAL_ERROR "The page does not compile as it stands, so a failure below would prove nothing:\n${_log}")
endif()

# Each case: the -D, the renamed name, the header whose declaration must be
# the one refused.
foreach(_case "SX_RENAMED_PAGE_CHECK|IsSourceChosen|imaging/CreateImageWdgt.h"
              "SX_RENAMED_MENU_STEP|GoImageCreationPages|ui/main/CustomZozozudiOptionWidget.h")
  string(REPLACE "|" ";" _case "${_case}")
  list(GET _case 0 _define)
  list(GET _case 1 _name)
  list(GET _case 2 _header)
  compile(${_define} _rc _log)
  if(_rc STREQUAL "0")
    message(FATAL_ERROR "${_define}: the page compiled with ${_name}, a step nobody calls.")
  endif()
  if(NOT _log MATCHES "${_header}:[0-9]+:[0-9]+: error: [^\n]*override")
    message(FATAL_ERROR "${_define}: the compile failed, but not on ${_name} in ${_header} overriding nothing:\n${_log}")
  endif()
  message(STATUS "${_define}: refused as expected (${_name} in ${_header} overrides nothing)")
endforeach()
