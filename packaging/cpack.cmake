# The Debian package of Tavik: `scripts/package` makes it with
#   cpack -G DEB
# from a release build. It holds what `cmake --install` puts under /usr.

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tavik")
set(CPACK_PACKAGE_VENDOR "Quillmar")
# The project's version has two parts (1.2); the package is numbered with
# three (1.2.0), so a later bug-fix release sorts after it.
if(PROJECT_VERSION_PATCH STREQUAL "")
  set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0")
else()
  set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Go for two players over the network / gra w go przez sieć")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "tavik")
# The install step writes the full path of the launcher into the desktop
# entry; with DESTDIR the prefix it sees is the one on the user's machine
# (/usr/bin/tavik-launcher), not CPack's staging folder. CPACK_INSTALL_PREFIX
# is the prefix of that install, whatever the build was configured with.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX "/usr")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(TAVIK_PACKAGE_MAINTAINER "Tavik maintainers <maintainers@users.noreply.c-seed-a2d94a53.example>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${TAVIK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVIK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The long description; CPack puts the summary above it.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Tavik plays Go between two people on two computers joined by one TCP\n"
  "connection: one waits for a connection, the other connects to it. Moves,\n"
  "passes, new games on 9 x 9, 13 x 13 and 19 x 19 boards and chat go over\n"
  "the link; the score is counted by area. Every game is saved and can be\n"
  "continued later. The program speaks Polish.\n"
  "\n"
  "Tavik to gra w go dla dwóch osób na dwóch komputerach połączonych jednym\n"
  "połączeniem TCP. Każda partia jest zapisywana w archiwum i można ją\n"
  "później dokończyć.")

# What the program needs at run time beyond the libraries it links: Qt's
# platform plugins, Qt's Polish translation of its own texts (buttons, file
# dialogs, socket errors), the Liberation fonts its windows are drawn with,
# and Qt Multimedia with its backend plugins, which play the chime.
# setcap, which the package's postinst runs (below).
set(tavik_runtime_packages "qt6-qpa-plugins" "qt6-translations-l10n" "fonts-liberation" "libqt6multimedia6"
    "libcap2-bin")
# The libraries themselves (Qt, the C and C++ runtimes) dpkg-shlibdeps finds
# from the binaries, with the versions they need; without it they are named
# here, at the versions of Debian 12 that the program is built with.
find_program(TAVIK_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(TAVIK_DPKG_SHLIBDEPS)
if(TAVIK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  list(APPEND tavik_runtime_packages
       "libqt6core6 (>= 6.4)" "libqt6gui6 (>= 6.4)" "libqt6widgets6 (>= 6.4)" "libqt6network6 (>= 6.4)"
       "libstdc++6 (>= 12)" "libgcc-s1 (>= 3.0)" "libc6 (>= 2.34)")
endif()
list(JOIN tavik_runtime_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

# The postinst gives the installed program the capability to listen on the
# game port 997, below 1024 (packaging/postinst.in says how and why). It names
# the program where the package puts it.
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_BINDIR BASE_DIRECTORY "${CPACK_PACKAGING_INSTALL_PREFIX}" NORMALIZE
           OUTPUT_VARIABLE TAVIK_INSTALLED_PROGRAM)
string(APPEND TAVIK_INSTALLED_PROGRAM "/tavik")
configure_file(${CMAKE_CURRENT_LIST_DIR}/postinst.in ${PROJECT_BINARY_DIR}/packaging/debian/postinst @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_BINARY_DIR}/packaging/debian/postinst")
# Maintainer scripts 0755 and the other control files 0644, as Debian's
# policy asks, whatever the source tree's modes.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
