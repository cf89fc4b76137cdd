# What `cmake --install` puts into the prefix: the error library (header and static library) as
# the CMake package SentinelErrors, with target SentinelErrors::sentinel_errors, and as the
# pkg-config package sentinel-errors; and the sentinel-match program.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/SentinelErrors)

install(TARGETS sentinel_errors EXPORT SentinelErrorsTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS sentinel-match RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(EXPORT SentinelErrorsTargets NAMESPACE SentinelErrors:: DESTINATION ${package_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/SentinelErrorsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/SentinelErrorsConfig.cmake INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/SentinelErrorsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/SentinelErrorsConfig.cmake
  ${PROJECT_BINARY_DIR}/SentinelErrorsConfigVersion.cmake DESTINATION ${package_dir})

# The pkg-config file finds the prefix from where it lies, so the install can be moved, or made
# with --prefix, and stay right.
file(RELATIVE_PATH pc_prefix_from_pcfiledir
  ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" pc_prefix_from_pcfiledir "${pc_prefix_from_pcfiledir}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/sentinel-errors.pc.in
  ${PROJECT_BINARY_DIR}/sentinel-errors.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/sentinel-errors.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
