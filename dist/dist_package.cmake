# The Debian package: `cpack -G DEB` in the build folder gives quivvel_<version>-1_<arch>.deb.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QUIVVEL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quivvel developers")
set(CPACK_PACKAGE_CONTACT "${QUIVVEL_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "draws the Lorenz attractor")
# One line each as the control file shows them, below 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Quivvel integrates the three Lorenz equations step by step in 80-bit"
    "extended precision from a fixed start point, projects the trajectory onto"
    "the x-y, z-y or x-z plane and plots it as dots or as a line into a"
    "640 x 480 picture, which it shows in a window or saves as a Windows bitmap."
    "The same settings always give the same pixels."
    ""
    "quivvel-render draws without a display, at any size, as BMP or PNG files"
    "that record their settings, for scripts and posters. It also draws density"
    "pictures (how often the trajectory passes each pixel, through a tone curve"
    "and a colour gradient), the attractor from any viewpoint, animations as"
    "numbered frames or as videos through ffmpeg, and exports of the trajectory"
    "as CSV or NumPy points, SVG vectors and OBJ or PLY polylines.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/COPYING)
set(CPACK_STRIP_FILES ON)
# Then the version notes are dropped and the changelog added, as Debian's tools do.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_SOURCE_DIR}/package_staging.cmake")
set(CPACK_QUIVVEL_STRIP "${CMAKE_STRIP}")
set(CPACK_QUIVVEL_CHANGELOG "${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz")
set(CPACK_QUIVVEL_LINTIAN_OVERRIDES "${CMAKE_CURRENT_SOURCE_DIR}/lintian-overrides")

# Debian installs into /usr whatever the build folder's own prefix is. The desktop entry is
# written while installing and must name the final /usr paths, not CPack's staging folder:
# with DESTDIR staging, CMAKE_INSTALL_PREFIX is the final prefix during that install.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_QUIVVEL_BUILD_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_SOURCE_DIR}/package_prefix_check.cmake")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUIVVEL_CONTACT}")
# The libraries come from dpkg-shlibdeps. Qt loads its X11 platform plugin at run time, which
# no linker sees: without qt6-qpa-plugins the program cannot open a window. The windows' fixed
# layouts are measured in Liberation Sans; the usual fallback, DejaVu Sans, is wider and cuts
# off labels such as "Thickness:".
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2")
# quivvel-render's videos are encoded by ffmpeg; pictures and frames need nothing more.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
