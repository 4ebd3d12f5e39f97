# Makes a fixture that several tests share, once per ctest run (the
# fixture-setup test of sx_share_fixture):
#   cmake -DSCRIPT=tests/fixtures/NAME -DOUT=DIR -P SharedFixture.cmake
# DIR gets what the script writes, and DIR.made is written when it is
# whole. When the script cannot make it here (exit 77: a tool missing) or
# fails, this says so and leaves no mark: each test then runs the script
# itself and gives its own verdict, as when it runs alone.
file(REMOVE_RECURSE ${OUT} ${OUT}.part ${OUT}.made)
file(MAKE_DIRECTORY ${OUT}.part)
if(SCRIPT MATCHES "\\.py$")
  set(_run python3)
else()
  set(_run bash)
endif()
execute_process(COMMAND ${_run} ${SCRIPT} ${OUT}.part
  INPUT_FILE /dev/null RESULT_VARIABLE _result TIMEOUT 1800)
if(_result STREQUAL "0")
  file(RENAME ${OUT}.part ${OUT})
  file(TOUCH ${OUT}.made)
  message(STATUS "made ${OUT}")
else()
  file(REMOVE_RECURSE ${OUT}.part)
  message(STATUS "${_run} ${SCRIPT} ${OUT}.part ended with ${_result}; each test that needs it makes it itself")
endif()
