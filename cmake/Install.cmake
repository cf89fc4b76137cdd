# What `cmake --install` puts into the prefix: the error library (its headers under
# include/sentinel/, and the library, static or shared as BUILD_SHARED_LIBS says) as the CMake
# package SentinelErrors, with target SentinelErrors::sentinel_errors (and SentinelErrors::fmt,
# SentinelErrors::json and SentinelErrors::grpc for the adapters), and as the pkg-config packages
# sentinel-errors, sentinel-errors-fmt, sentinel-errors-json and sentinel-errors-grpc; its
# licence, in share/doc/sentinel-errors/; and the sentinel-match program, where it is built.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/SentinelErrors)

install(TARGETS sentinel_errors EXPORT SentinelErrorsTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
foreach(header IN LISTS SENTINEL_HEADERS)
  cmake_path(GET header PARENT_PATH subdirectory)
  install(FILES ${PROJECT_SOURCE_DIR}/src/${header}
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${subdirectory})
endforeach()
if(TARGET sentinel-match)
  install(TARGETS sentinel-match RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# A DLL that MinGW's GCC builds loads the GCC runtime's DLLs, which Windows machines lack: they
# are installed beside it, from the compiler's own tree.
get_target_property(installed_type sentinel_errors TYPE)
if(MINGW AND installed_type STREQUAL "SHARED_LIBRARY")
  foreach(dll IN ITEMS libstdc++-6.dll libgcc_s_seh-1.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
      OUTPUT_VARIABLE dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${dll_path}" AND EXISTS "${dll_path}")
      install(FILES ${dll_path} DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
  endforeach()
endif()

# The licence goes with every install of the library, as its terms ask.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/sentinel-errors)

install(EXPORT SentinelErrorsTargets NAMESPACE SentinelErrors:: DESTINATION ${package_dir})
# The adapters' targets, each in a file of its own, which the package's configuration reads only
# where their library is found (see SentinelErrorsConfig.cmake.in).
foreach(adapter IN ITEMS fmt json grpc)
  install(TARGETS sentinel_errors_${adapter} EXPORT SentinelErrors_${adapter}Targets)
  install(EXPORT SentinelErrors_${adapter}Targets NAMESPACE SentinelErrors::
    DESTINATION ${package_dir})
endforeach()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/SentinelErrorsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/SentinelErrorsConfig.cmake INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/SentinelErrorsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/SentinelErrorsConfig.cmake
  ${PROJECT_BINARY_DIR}/SentinelErrorsConfigVersion.cmake DESTINATION ${package_dir})

# The pkg-config file names the prefix it is installed into, as distributions want: pkgconf then
# leaves out the flags of their system directories, which it recognises only as they are
# spelled. The prefix is the one of `cmake --install`, --prefix included, and is written when
# installing. With SENTINEL_PKGCONFIG_RELOCATABLE it is found from where the file lies instead,
# so that the installed tree can be moved. Directories given as absolute paths are written as
# they are. pkg-config gives values as the file spells them, so spaces are escaped there.
if(SENTINEL_PKGCONFIG_RELOCATABLE)
  file(RELATIVE_PATH pc_prefix_from_pcfiledir
    ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" pc_prefix_from_pcfiledir "${pc_prefix_from_pcfiledir}")
  string(REPLACE " " "\\ " pc_prefix_from_pcfiledir "${pc_prefix_from_pcfiledir}")
  set(pc_prefix "\${pcfiledir}/${pc_prefix_from_pcfiledir}")
else()
  set(pc_prefix "@pc_install_prefix@")  # filled in when installing
endif()
foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    string(REPLACE " " "\\ " pc_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
# A DLL's users import its functions directly with SENTINEL_SHARED (see internal/config.h).
get_target_property(library_type sentinel_errors TYPE)
if(WIN32 AND library_type STREQUAL "SHARED_LIBRARY")
  set(pc_definitions " -DSENTINEL_SHARED")
else()
  set(pc_definitions "")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/sentinel-errors.pc.in
  ${PROJECT_BINARY_DIR}/sentinel-errors.pc.in @ONLY)
install(CODE "set(sentinel_pc_file \"${PROJECT_BINARY_DIR}/sentinel-errors.pc\")")
install(CODE [[
  string(REPLACE " " "\\ " pc_install_prefix "${CMAKE_INSTALL_PREFIX}")
  configure_file("${sentinel_pc_file}.in" "${sentinel_pc_file}" @ONLY)
]])
install(FILES ${PROJECT_BINARY_DIR}/sentinel-errors.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# The adapters' modules name the library and theirs, as pkg-config finds them.
foreach(adapter IN ITEMS "fmt fmt" "json nlohmann_json" "grpc grpc++")
  separate_arguments(adapter)
  list(GET adapter 0 pc_adapter)
  list(GET adapter 1 pc_requires)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/sentinel-errors-adapter.pc.in
    ${PROJECT_BINARY_DIR}/sentinel-errors-${pc_adapter}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/sentinel-errors-${pc_adapter}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
