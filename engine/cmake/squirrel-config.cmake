# CMake package of the installed engine: find_package(Squirrel) (or squirrel) defines
# Squirrel::squirrel (language, VM, base library) and Squirrel::sqstdlib (error handlers, I/O).
# Both are static C++ libraries: a C program links them with the C++ driver (enable CXX).
include(${CMAKE_CURRENT_LIST_DIR}/SquirrelTargets.cmake)
