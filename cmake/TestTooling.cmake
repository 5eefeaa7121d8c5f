# What the tests need to know about the build: Python, the target platform, and the emulator that
# runs the built programs in a cross build. Included once, from the top-level CMakeLists.txt,
# before any target is created (targets take their emulator from CMAKE_CROSSCOMPILING_EMULATOR).
#
# Sets:
#   Python3_EXECUTABLE, Python3_Interpreter_FOUND  the test drivers' interpreter
#   CORVANE_TARGET_WINDOWS   ON for a Windows target (the console is cleared with CLS, the recorded
#                            random numbers are glibc's)
#   CORVANE_TARGET_ARM       ON for an ARM target
#   CORVANE_TARGET_32BIT     ON when pointers (and so the engine's integers) are 32-bit
#   CORVANE_SANITIZED        ON when built with AddressSanitizer
#   CORVANE_EMULATOR         the command prefix that runs a built program (empty natively): wine in a
#                            prefix of the build's own for Windows, qemu-arm on the cross C library
#                            for ARM; also CMAKE_CROSSCOMPILING_EMULATOR
#   CORVANE_WINE, CORVANE_WINESERVER, CORVANE_WINEPREFIX  for the wine prefix set-up test
#   CORVANE_TEST_TIMEOUT     seconds one script may take (longer under an emulator)
# A cross build configured with its own CMAKE_CROSSCOMPILING_EMULATOR keeps it.

find_package(Python3 COMPONENTS Interpreter)

set(CORVANE_TARGET_WINDOWS OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(CORVANE_TARGET_WINDOWS ON)
endif()
set(CORVANE_TARGET_ARM OFF)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(arm|ARM)")
  set(CORVANE_TARGET_ARM ON)
endif()
set(CORVANE_TARGET_32BIT OFF)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(CORVANE_TARGET_32BIT ON)
endif()
set(CORVANE_SANITIZED OFF)
if(CMAKE_CXX_FLAGS MATCHES "sanitize=address")
  set(CORVANE_SANITIZED ON)
endif()

if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  if(CORVANE_TARGET_WINDOWS)
    find_program(CORVANE_WINE NAMES wine wine64 PATHS /usr/lib/wine)
    find_program(CORVANE_WINESERVER wineserver HINTS /usr/lib/wine)
    find_program(CORVANE_SETARCH setarch)
    if(CORVANE_WINE)
      # Headless: no debug chatter, no Mono/Gecko installer dialogs.
      set(CORVANE_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
      set(CMAKE_CROSSCOMPILING_EMULATOR
          env WINEDEBUG=-all WINEPREFIX=${CORVANE_WINEPREFIX} WINEDLLOVERRIDES=mscoree,mshtml= ${CORVANE_WINE})
      # wine maps the Windows shared user data at a fixed address; with the address space laid
      # out at random, now and then something already sits there and the program dies before it
      # starts ("failed to map the shared user data: c0000018", silent under WINEDEBUG=-all).
      # A layout without randomization never collides.
      if(CORVANE_SETARCH)
        list(PREPEND CMAKE_CROSSCOMPILING_EMULATOR ${CORVANE_SETARCH} ${CMAKE_HOST_SYSTEM_PROCESSOR} -R)
      endif()
    endif()
  elseif(CORVANE_TARGET_ARM)
    # User-mode qemu with the cross C library as its root.
    find_program(CORVANE_QEMU_ARM qemu-arm)
    set(_corvane_sysroot ${CMAKE_SYSROOT})
    if(NOT _corvane_sysroot)
      list(GET CMAKE_FIND_ROOT_PATH 0 _corvane_sysroot)
    endif()
    if(CORVANE_QEMU_ARM AND _corvane_sysroot)
      set(CMAKE_CROSSCOMPILING_EMULATOR ${CORVANE_QEMU_ARM} -L ${_corvane_sysroot})
    endif()
  endif()
endif()
set(CORVANE_EMULATOR ${CMAKE_CROSSCOMPILING_EMULATOR})
if(CMAKE_CROSSCOMPILING AND NOT CORVANE_EMULATOR)
  message(STATUS "No emulator found for this cross build: its tests cannot run here")
endif()

set(CORVANE_TEST_TIMEOUT 10)
if(CORVANE_EMULATOR)
  set(CORVANE_TEST_TIMEOUT 30)
endif()
