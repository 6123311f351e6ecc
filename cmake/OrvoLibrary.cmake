# What every shared library of the project shares: its version and soname, and where its public
# headers go. Consumers include them by the library's folder: <OrvoAppFoundation/Preferences.h>,
# <OrvoAppFoundation/vyrcore/proplist.h>; the headers include one another by paths relative to
# their own place ("vyrcore/Types.h", "../vyrcore/Types.h").
set(ORVO_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/OrvoAppFoundation)
set(ORVO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/OrvoAppFoundation)
# The build tree has the installed layout of the headers (links to the sources), made afresh at
# each configure, so that their relative includes resolve in both alike.
set(ORVO_BUILD_INCLUDEDIR ${PROJECT_BINARY_DIR}/include)
file(REMOVE_RECURSE ${ORVO_BUILD_INCLUDEDIR})

# Installs one of the desktop program's Qt libraries (the "desktop" component). In the library
# folder it comes with its headers and unversioned link, for other programs to build on; in a
# folder of its own (ORVO_DESKTOP_LIBDIR) it is the program's alone, and finds the other Qt
# library beside it.
function(orvo_install_desktop_library inTarget)
  if(NOT ORVO_INSTALL)
    return()
  endif()
  if(ORVO_DESKTOP_LIBDIR STREQUAL CMAKE_INSTALL_LIBDIR)
    install(TARGETS ${inTarget} LIBRARY DESTINATION ${ORVO_DESKTOP_LIBDIR}
      COMPONENT desktop EXCLUDE_FROM_ALL)
    install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include/ DESTINATION ${ORVO_INSTALL_INCLUDEDIR}
      COMPONENT desktop EXCLUDE_FROM_ALL)
  else()
    install(TARGETS ${inTarget} LIBRARY DESTINATION ${ORVO_DESKTOP_LIBDIR} NAMELINK_SKIP
      COMPONENT desktop EXCLUDE_FROM_ALL)
    set_target_properties(${inTarget} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
endfunction()

# inTarget's public headers are the *.h files under inFolder, which lie in OrvoAppFoundation/
# once installed (and in the build tree's copy of that layout).
function(orvo_public_headers inTarget inFolder)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${inFolder} ${inFolder}/*.h)
  foreach(header ${headers})
    set(link ${ORVO_BUILD_INCLUDEDIR}/OrvoAppFoundation/${header})
    get_filename_component(folder ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${inFolder}/${header} ${link} SYMBOLIC)
  endforeach()
  target_include_directories(${inTarget} PUBLIC
    $<BUILD_INTERFACE:${ORVO_BUILD_INCLUDEDIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endfunction()

function(orvo_library_properties target)
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR})
  # The toolchain links only the libraries whose symbols are used; a library that calls nothing
  # of the C library itself (a small stand-in) would not name it, yet its start-up and shut-down
  # run through it. Every library names the C library among the ones it needs.
  target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed,-lc,--pop-state")
  # A library's calls of its own exported functions are bound when it is linked, not looked up
  # by name at every start; its data (the singletons among it) is still one object per process.
  target_link_options(${target} PRIVATE "LINKER:-Bsymbolic-functions")
  # The libraries lie beside one another, so each finds the others in its own folder. For a
  # library found through a program's "$ORIGIN/../lib" this is the very folder the program
  # names, spelt alike, which the loader has already searched; "$ORIGIN/../lib" here would spell
  # it ".../lib/../lib", a folder new to the loader, whose optimised subfolders (glibc-hwcaps,
  # tls) it would probe again before the library is found.
  if(ORVO_INSTALL_RPATH)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
endfunction()

# Only a library's interface is exported: its sources build with hidden symbols, its public
# headers mark what they declare (ORVO_API in the foundation's, "#pragma GCC visibility" around
# a stand-in's), and a linker version script keeps everything outside inNamespace (the
# instantiations of other libraries' templates among them) out of the dynamic symbol table.
# scripts/check-symbols.sh checks the installed libraries against the same rule.
function(orvo_library_exports target inNamespace)
  set(ORVO_EXPORT_NAMESPACE ${inNamespace})
  # The namespace as the mangled names spell it: each part's length, then the part.
  set(P "")
  string(REPLACE "::" ";" parts ${inNamespace})
  foreach(part ${parts})
    string(LENGTH ${part} length)
    string(APPEND P ${length}${part})
  endforeach()
  set(map ${PROJECT_BINARY_DIR}/exports/${target}.map)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/exports.map.in ${map} @ONLY)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden LINK_DEPENDS ${map})
  target_link_options(${target} PRIVATE -Wl,--version-script=${map})
endfunction()
