# What `cmake --install` puts into the prefix: the error library (its headers, and the library,
# static or shared as BUILD_SHARED_LIBS says) as the CMake package SentinelErrors, with target SentinelErrors::sentinel_errors, and as the
# pkg-config package sentinel-errors; and the sentinel-match program.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/SentinelErrors)
# The headers in a directory of their own, so that internal/ stays the library's.
set(header_dir ${CMAKE_INSTALL_INCLUDEDIR}/sentinel-errors)

install(TARGETS sentinel_errors EXPORT SentinelErrorsTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${header_dir})
foreach(header IN LISTS SENTINEL_HEADERS)
  cmake_path(GET header PARENT_PATH subdirectory)
  install(FILES ${PROJECT_SOURCE_DIR}/src/${header} DESTINATION ${header_dir}/${subdirectory})
endforeach()
install(TARGETS sentinel-match RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(EXPORT SentinelErrorsTargets NAMESPACE SentinelErrors:: DESTINATION ${package_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/SentinelErrorsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/SentinelErrorsConfig.cmake INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/SentinelErrorsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/SentinelErrorsConfig.cmake
  ${PROJECT_BINARY_DIR}/SentinelErrorsConfigVersion.cmake DESTINATION ${package_dir})

# The pkg-config file finds the prefix from where it lies, so the install can be moved, or made
# with --prefix, and stay right; directories given as absolute paths are written as they are.
file(RELATIVE_PATH pc_prefix_from_pcfiledir
  ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" pc_prefix_from_pcfiledir "${pc_prefix_from_pcfiledir}")
foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(pc_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/sentinel-errors.pc.in
  ${PROJECT_BINARY_DIR}/sentinel-errors.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/sentinel-errors.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
