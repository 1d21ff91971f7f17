# The Debian packages, made with `cpack -G DEB` in the build folder, one a component,
# each with its dependencies worked out from its binaries:
#   mazegen_<version>_amd64.deb          the window and mazegen-cli (component programs)
#   libmazegen0_<version>_amd64.deb      the shared library and its PDF module (library)
#   libmazegen-dev_<version>_amd64.deb   headers, CMake package, pkg-config file (development)
#   python3-mazegen_<version>_amd64.deb  the Python module (python)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mazegen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The mazegen developers")
set(CPACK_PACKAGE_CONTACT "The mazegen developers <mazegen@users.noreply.github.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs library development)
if(MAZEGEN_PYTHON)
    list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_PROGRAMS_DEPENDS library)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS library)
set(CPACK_COMPONENT_PYTHON_DEPENDS library)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME mazegen)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libmazegen${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libmazegen-dev)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-mazegen)
if(MAZEGEN_PYTHON)
    # The module is built for this interpreter's version, and makes NumPy arrays.
    set(python_version ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR})
    math(EXPR python_next "${Python_VERSION_MINOR} + 1")
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
        "python3 (>= ${python_version}), python3 (<< ${Python_VERSION_MAJOR}.${python_next}), python3-numpy")
endif()
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
# The library's shlibs file, so that programs built against it depend on this version
# or a later one of the same soname.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# dpkg's ldconfig trigger (CPack's own maintainer scripts call ldconfig as well).
configure_file(${CMAKE_CURRENT_LIST_DIR}/libmazegen.triggers ${CMAKE_BINARY_DIR}/deb/triggers COPYONLY)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/deb/triggers)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# dpkg-shlibdeps finds libmazegen, which is in none of the installed packages yet, in the
# build tree; the dependency on it comes from the component dependencies above.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "random corridor maze generator")
# CPack puts each line into the control file as it stands, so lines are kept short.
set(CPACK_PACKAGE_DESCRIPTION
    "mazegen grows random mazes of one-cell-wide corridors from five settings:
the size in cells, how often a corridor keeps its direction, how many
attempts a corridor cell gets, and how often the newest cell stays the one
the maze grows from.

The package holds the window, mazegen, and the command-line tool,
mazegen-cli, which makes the same mazes from the same settings and seed, up
to 32768 x 32768 cells, as text or as pictures.")
# CPack puts the summary above each package's description.
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION
    "This package holds the shared library, libmazegen, which grows the random
corridor mazes of mazegen from their settings and seed, solves them, counts
their statistics and writes them in every format mazegen-cli writes.")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "This package holds what building programs with libmazegen takes: its
headers, its CMake package (find_package(mazegen CONFIG) gives
mazegen::mazegen) and its pkg-config file, mazegen.pc.")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION
    "This package holds the Python 3 module mazegen, which grows the mazes of
mazegen into NumPy arrays, one maze or many at once on every processor,
solves them and writes them in every format mazegen-cli writes.")
include(CPack)
