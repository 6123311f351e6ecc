# The installed package: the exported targets (Orvo::AppFoundation and the stand-ins it builds
# on) with a config and version file for find_package, a pkg-config file with the same flags,
# and a Debian package made by CPack from the same install rules.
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
  string(APPEND ORVO_PKGCONFIG_LIBS " -l${lib}")
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/orvo-appfoundation.pc.in
  ${PROJECT_BINARY_DIR}/orvo-appfoundation.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/orvo-appfoundation.pc DESTINATION ${ORVO_PKGCONFIG_DIR})

# cpack -G DEB (run in the build tree): one package with the libraries, headers, resources,
# the tool and the files above; its dependencies come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvo-appfoundation)
set(CPACK_PACKAGE_VENDOR Corvane)
set(CPACK_PACKAGE_CONTACT "OrvoAppFoundation maintainers <maintainers@corvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Application foundation of Orvo Encoder: preferences, encoding logs, output names")
set(CPACK_PACKAGE_DESCRIPTION
  "The library the modules of Orvo Encoder share for start-up and shut-down, the user's\
 preferences, the encoding log files, output file names, display strings and the batch\
 progress dialog, with its platform libraries, headers, CMake and pkg-config files and the\
 orvo-foundation tool.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package's own libraries satisfy one another; dpkg-shlibdeps finds them here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ${PROJECT_BINARY_DIR}/_CPack_Packages/Linux/DEB/${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-Linux/usr/${CMAKE_INSTALL_LIBDIR})
# Headers need the Boost headers and their thread library at build time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libboost-thread-dev (>= 1.74), libboost-system-dev (>= 1.74)")
include(CPack)
