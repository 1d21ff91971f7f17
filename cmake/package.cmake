# The Debian package, made with `cpack -G DEB` in the build folder:
# mazegen_<version>_amd64.deb, with its dependencies worked out from the binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mazegen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The mazegen developers")
set(CPACK_PACKAGE_CONTACT "The mazegen developers <mazegen@users.noreply.github.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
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
include(CPack)
