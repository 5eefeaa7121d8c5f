# Windows x86-64 cross build with Debian's MinGW-w64 (g++-mingw-w64-x86-64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw_prefix x86_64-w64-mingw32)
# Prefer the posix thread model (std::thread, std::mutex); fall back to win32 or the plain name.
foreach(_variant -posix -win32 "")
  find_program(_mingw_cxx ${_mingw_prefix}-g++${_variant})
  if(_mingw_cxx)
    find_program(_mingw_cc ${_mingw_prefix}-gcc${_variant})
    break()
  endif()
endforeach()
if(NOT _mingw_cxx)
  message(FATAL_ERROR "x86_64-w64-mingw32-g++ not found: apt-get install g++-mingw-w64-x86-64")
endif()
set(CMAKE_C_COMPILER ${_mingw_cc})
set(CMAKE_CXX_COMPILER ${_mingw_cxx})
find_program(CMAKE_RC_COMPILER ${_mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained executables: no MinGW runtime DLLs needed next to them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The tests run under wine: cmake/TestTooling.cmake picks the emulator.
