# The installed package: the exported targets (Orvo::AppFoundation and the stand-ins it builds
# on) with a config and version file for find_package, and a pkg-config file with the same
# flags. The Debian packages (debian/) are made from the same install rules.
include(CMakePackageConfigHelpers)

install(EXPORT OrvoAppFoundationTargets NAMESPACE Orvo:: DESTINATION ${ORVO_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/OrvoAppFoundationConfig.cmake.in
  ${PROJECT_BINARY_DIR}/OrvoAppFoundationConfig.cmake
  INSTALL_DESTINATION ${ORVO_INSTALL_CMAKEDIR})
# The soname carries the major version, so only that must match.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OrvoAppFoundationConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/OrvoAppFoundationConfig.cmake
              ${PROJECT_BINARY_DIR}/OrvoAppFoundationConfigVersion.cmake
        DESTINATION ${ORVO_INSTALL_CMAKEDIR})

# pkg-config: the prefix is found from the file's own place, so the installed tree can move.
set(ORVO_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH ORVO_PKGCONFIG_TO_PREFIX /prefix/${ORVO_PKGCONFIG_DIR} /prefix)
string(REGEX REPLACE "/$" "" ORVO_PKGCONFIG_TO_PREFIX "${ORVO_PKGCONFIG_TO_PREFIX}")
set(ORVO_PKGCONFIG_LIBS "-lOrvoAppFoundation")
foreach(lib ${ORVO_PLATFORM_LIBRARIES})
  get_target_property(name ${lib} OUTPUT_NAME)
  string(APPEND ORVO_PKGCONFIG_LIBS " -l${name}")
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/orvo-appfoundation.pc.in
  ${PROJECT_BINARY_DIR}/orvo-appfoundation.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/orvo-appfoundation.pc DESTINATION ${ORVO_PKGCONFIG_DIR})
