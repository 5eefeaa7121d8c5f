# Installing and packaging: the programs and their documents, the engine as libraries for
# embedders (headers, static and, with CORVANE_SHARED_LIBS, shared libraries, the CMake package,
# a pkg-config file) and the release archives CPack makes from that install:
#   Windows     corvane-VERSION-windows-x86_64.zip  the programs, LICENSE and README.md
#   Linux       corvane-VERSION-linux-ARCH.tar.gz   everything installed
#   Linux armhf also corvane_VERSION_armhf.deb      the programs and their documents in /usr
# Included from the top-level CMakeLists.txt once every target exists. Install components:
# "programs" (bin/, share/doc/corvane/), "devel" (the engine's files) and, for the Windows zip
# only, "zip".

include(GNUInstallDirs)

# --- the programs and their documents -----------------------------------------------------------
foreach(_program corvane corvane-arm)
  if(TARGET ${_program})
    install(TARGETS ${_program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
# The Windows zip has them side by side in its folder: a component of its own, left out of a
# plain install.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  foreach(_program corvane corvane-arm)
    if(TARGET ${_program})
      install(TARGETS ${_program} RUNTIME DESTINATION . COMPONENT zip EXCLUDE_FROM_ALL)
    endif()
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
          DESTINATION . COMPONENT zip EXCLUDE_FROM_ALL)
endif()

# the programs carry their version as text ("corvane 1.0.0")
if(TARGET corvane_host)
  target_compile_definitions(corvane_host PRIVATE CORVANE_VERSION_TEXT="${PROJECT_VERSION}")
endif()

# and on Windows a version resource (the file's properties)
if(CMAKE_SYSTEM_NAME STREQUAL "Windows" AND CMAKE_RC_COMPILER)
  enable_language(RC)
  foreach(_program corvane corvane-arm)
    if(TARGET ${_program})
      set(RC_NAME ${_program})
      if(_program STREQUAL "corvane")
        set(RC_DESCRIPTION "corvane: Squirrel 3 scripts at the SQ>: prompt")
      else()
        set(RC_DESCRIPTION "corvane-arm: runs a Squirrel 3 script again and again")
      endif()
      configure_file(${PROJECT_SOURCE_DIR}/cmake/corvane.rc.in ${PROJECT_BINARY_DIR}/${_program}.rc @ONLY)
      target_sources(${_program} PRIVATE ${PROJECT_BINARY_DIR}/${_program}.rc)
    endif()
  endforeach()
endif()

if(NOT TARGET squirrel OR CORVANE_SYSTEM_SQUIRREL)
  set(_corvane_engine OFF)
else()
  set(_corvane_engine ON)
endif()

if(_corvane_engine)
  # --- shared libraries beside the static ones --------------------------------------------------
  option(CORVANE_SHARED_LIBS "Also build and install the engine as shared libraries" OFF)
  if(CORVANE_SHARED_LIBS)
    # the same sources and settings as the static libraries (built here, so the interpreter
    # loop's own compile options are given again)
    get_target_property(_squirrel_sources squirrel SOURCES)
    get_target_property(_sqstdlib_sources sqstdlib SOURCES)
    get_target_property(_squirrel_dir squirrel SOURCE_DIR)
    foreach(_src IN LISTS _squirrel_sources)
      get_source_file_property(_opts ${_src} DIRECTORY ${_squirrel_dir} COMPILE_OPTIONS)
      if(_opts)
        set_source_files_properties(${_src} PROPERTIES COMPILE_OPTIONS "${_opts}")
      endif()
    endforeach()
    add_library(squirrel_shared SHARED ${_squirrel_sources})
    target_include_directories(squirrel_shared PUBLIC $<BUILD_INTERFACE:${_squirrel_dir}/include>
                                                      $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
                                               PRIVATE ${_squirrel_dir}/src)
    add_library(sqstdlib_shared SHARED ${_sqstdlib_sources})
    target_include_directories(sqstdlib_shared PRIVATE ${_squirrel_dir}/src)
    target_link_libraries(sqstdlib_shared PUBLIC squirrel_shared)
    foreach(_lib squirrel sqstdlib)
      string(REPLACE "." ";" _v ${PROJECT_VERSION})
      list(GET _v 0 _major)
      set_target_properties(${_lib}_shared PROPERTIES
        OUTPUT_NAME ${_lib} VERSION ${PROJECT_VERSION} SOVERSION ${_major}
        WINDOWS_EXPORT_ALL_SYMBOLS ON)
    endforeach()
    install(TARGETS squirrel_shared sqstdlib_shared EXPORT SquirrelTargets COMPONENT devel
            LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
            ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
            RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()

  # --- C programs linking the static C++ libraries ---------------------------------------------
  # A C program links with the C driver, which leaves the C++ runtime out: the static
  # libraries name it for any link that is not C++ (gcc and clang; MSVC needs nothing).
  if(NOT MSVC)
    set(CORVANE_CXX_RUNTIME stdc++ m)
    foreach(_l IN LISTS CORVANE_CXX_RUNTIME)
      target_link_libraries(squirrel INTERFACE "$<$<NOT:$<LINK_LANGUAGE:CXX>>:${_l}>")
    endforeach()
  endif()

  # --- a version header ------------------------------------------------------------------------
  configure_file(${PROJECT_SOURCE_DIR}/cmake/corvane_version.h.in
                 ${PROJECT_BINARY_DIR}/include/corvane_version.h @ONLY)
  target_include_directories(squirrel PUBLIC $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>)
  install(FILES ${PROJECT_BINARY_DIR}/include/corvane_version.h
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT devel)

  # --- pkg-config ------------------------------------------------------------------------------
  # squirrel.pc gives both libraries; with static libraries the C++ runtime is on Libs, so
  # that `cc prog.c $(pkg-config --cflags --libs squirrel)` links.
  set(_pc_runtime "")
  foreach(_l IN LISTS CORVANE_CXX_RUNTIME)
    string(APPEND _pc_runtime " -l${_l}")
  endforeach()
  if(CORVANE_SHARED_LIBS)
    set(PC_LIBS "-L\${libdir} -lsqstdlib -lsquirrel")
    set(PC_LIBS_PRIVATE "${_pc_runtime}")
  else()
    set(PC_LIBS "-L\${libdir} -lsqstdlib -lsquirrel${_pc_runtime}")
    set(PC_LIBS_PRIVATE "")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/squirrel.pc.in ${PROJECT_BINARY_DIR}/squirrel.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/squirrel.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT devel)
endif()

# --- release archives ----------------------------------------------------------------------------
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "the corvane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Console runner for Squirrel 3 scripts")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_VERBATIM_VARIABLES ON)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(_arch x86_64)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(_arch x86)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-${_arch})
  set(CPACK_COMPONENTS_ALL zip)
else()
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" _arch)
  if(_arch MATCHES "^arm")
    set(_arch armhf)
  elseif(_arch MATCHES "^(amd64|x86_64)$")
    set(_arch x86_64)
  endif()
  string(TOLOWER "${CMAKE_SYSTEM_NAME}" _system)
  set(CPACK_SYSTEM_NAME ${_system}-${_arch})
  set(CPACK_GENERATOR TGZ)
  set(CPACK_COMPONENTS_ALL programs devel)
  if(_arch STREQUAL "armhf")
    list(APPEND CPACK_GENERATOR DEB)
  endif()
endif()
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME})

# The .deb: the programs for the board, in /usr (the C++ runtime is linked in; glibc is not).
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "corvane developers <corvane@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION interpreters)
# the C library the programs were built against is the least they need
execute_process(COMMAND ${CMAKE_C_COMPILER} -E -dM -include features.h -x c /dev/null
                OUTPUT_VARIABLE _features ERROR_QUIET)
string(REGEX MATCH "#define __GLIBC__ ([0-9]+)" _m "${_features}")
set(_glibc_major "${CMAKE_MATCH_1}")
string(REGEX MATCH "#define __GLIBC_MINOR__ ([0-9]+)" _m "${_features}")
if(_glibc_major AND NOT CMAKE_MATCH_1 STREQUAL "")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${_glibc_major}.${CMAKE_MATCH_1})")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
endif()
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "corvane, an interactive shell with the SQ>: prompt, and corvane-arm, a run-again\nrunner, with their own implementation of the Squirrel 3 language.")
set(CPACK_PACKAGING_INSTALL_PREFIX "")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CorvaneCPackOptions.cmake)
file(WRITE ${PROJECT_BINARY_DIR}/CorvaneCPackOptions.cmake [=[
# Per generator: the .deb holds the programs under /usr, the archives what the install holds.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL programs)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
]=])
include(CPack)
