# Creates the build's wine prefix and leaves a wine server running for the tests that follow.
# Usage: cmake -DWINE=... -DWINESERVER=... -DWINEPREFIX=... [-DNORANDOM=...] -P wine_prefix.cmake
#
# A server that a wine program starts lives only while programs use it (Debian's wineserver
# wrapper gives it -p0): with the tests' programs starting and ending side by side it would end
# and start again all the time, and a program that comes to a server just as it ends dies
# before it runs (no output at all). So one server is started here first, kept 60 s past its
# last program, and every test's program finds it.
set(ENV{WINEDEBUG} -all)
set(ENV{WINEPREFIX} ${WINEPREFIX})
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")

# The server, its output on /dev/null: it goes to the background, and a pipe it held open
# would keep this script waiting.
function(start_persistent_server result)
  execute_process(COMMAND ${WINESERVER} -p60 RESULT_VARIABLE rc TIMEOUT 30
                  INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
  set(${result} ${rc} PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${WINEPREFIX})
if(WINESERVER)
  start_persistent_server(rc)
  if(rc EQUAL 2)
    # a server runs already: one of a program that just ended (the test listing) ends within
    # seconds, the persistent one of an earlier run stays; wait for the first kind only
    execute_process(COMMAND ${WINESERVER} -w TIMEOUT 5
                    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
    start_persistent_server(rc)
  endif()
  if(NOT rc EQUAL 0 AND NOT rc EQUAL 2)
    message(FATAL_ERROR "wineserver could not start for ${WINEPREFIX}: ${rc}")
  endif()
endif()

# NORANDOM: the command that runs wine with a fixed address-space layout (cmake/TestTooling.cmake)
if(NORANDOM MATCHES "^;")
  set(NORANDOM "")
endif()
execute_process(COMMAND ${NORANDOM} ${WINE} cmd /c exit RESULT_VARIABLE rc TIMEOUT 240
                INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "wine could not start in ${WINEPREFIX}: ${rc}")
endif()
