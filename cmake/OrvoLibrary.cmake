# What every shared library of the project shares: its version and soname, and where its public
# headers go when installed (one folder for the foundation's headers and the stand-ins', so one
# include path serves a consumer).
set(ORVO_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/OrvoAppFoundation)
set(ORVO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/OrvoAppFoundation)

function(orvo_library_properties target)
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR})
endfunction()
