# CMake package of the installed engine: find_package(Squirrel) (or squirrel) defines
# Squirrel::squirrel (language, VM, base library) and Squirrel::sqstdlib (error handlers, I/O),
# static C++ libraries that name the C++ runtime for a C-only project's link; installed with
# CORVANE_SHARED_LIBS also Squirrel::squirrel_shared and Squirrel::sqstdlib_shared.
include(${CMAKE_CURRENT_LIST_DIR}/SquirrelTargets.cmake)

# The names of the library's own CMake package: squirrel::squirrel and squirrel::sqstdlib
# (shared where installed, else static), squirrel::squirrel_static and squirrel::sqstdlib_static.
foreach(_sq_lib squirrel sqstdlib)
  if(NOT TARGET squirrel::${_sq_lib}_static)
    add_library(squirrel::${_sq_lib}_static ALIAS Squirrel::${_sq_lib})
  endif()
  if(NOT TARGET squirrel::${_sq_lib})
    if(TARGET Squirrel::${_sq_lib}_shared)
      add_library(squirrel::${_sq_lib} ALIAS Squirrel::${_sq_lib}_shared)
    else()
      add_library(squirrel::${_sq_lib} ALIAS Squirrel::${_sq_lib})
    endif()
  endif()
endforeach()
unset(_sq_lib)
