# Creates the build's wine prefix and leaves a wine server running for the tests that follow.
# Usage: cmake -DWINE=... -DWINESERVER=... -DWINEPREFIX=... -P wine_prefix.cmake
set(ENV{WINEDEBUG} -all)
set(ENV{WINEPREFIX} ${WINEPREFIX})
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
execute_process(COMMAND ${WINE} cmd /c exit
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET TIMEOUT 240)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "wine could not start in ${WINEPREFIX}: ${rc}")
endif()
if(WINESERVER)
  # Stays up until 60 s after its last client, instead of starting anew for every run.
  execute_process(COMMAND ${WINESERVER} -p60 OUTPUT_QUIET ERROR_QUIET TIMEOUT 30)
endif()
