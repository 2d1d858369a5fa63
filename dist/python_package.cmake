# The Python module's installation and its Debian package python3-quivvel, apart from the
# program's: `cmake --install` installs both; `cpack --config CPackPythonConfig.cmake` in the
# build folder makes python3-quivvel_<version>-1_<arch>.deb, and the program's package leaves
# the module out (its component is "python").

set(QUIVVEL_PYTHON_PACKAGE python3-quivvel)
set(QUIVVEL_PYTHON_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/${QUIVVEL_PYTHON_PACKAGE}")

# Debian keeps extension modules, whose file names carry the interpreter's version, in
# /usr/lib/python3/dist-packages; under any other prefix its python3 looks in
# lib/python3.X/dist-packages. The folder is chosen while installing, when the prefix really
# installed to is known (CPack installs into /usr whatever the build folder's prefix).
set(quivvel_python_version "${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}")
math(EXPR next_minor "${Python_VERSION_MINOR} + 1")
install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
        set(quivvel_site lib/python3/dist-packages)
    else()
        set(quivvel_site lib/python${quivvel_python_version}/dist-packages)
    endif()
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${quivvel_site}\" TYPE FILE
         FILES \"$<TARGET_FILE:quivvel_python>\" \"$<TARGET_FILE_DIR:quivvel_python>/quivvel.pyi\")
    # Stripped as Debian strips shared objects, when the install strips (cpack, --strip).
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                                --remove-section=.note
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${quivvel_site}/$<TARGET_FILE_NAME:quivvel_python>\"
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
" COMPONENT python)
configure_file(${PROJECT_SOURCE_DIR}/dist/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/copyright @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${QUIVVEL_PYTHON_DOCDIR}
        COMPONENT python)

# Debian wants a changelog in every package's documentation folder.
set(quivvel_python_contact "${QUIVVEL_CONTACT}")
set(quivvel_python_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian)
file(WRITE ${quivvel_python_changelog}
    "${QUIVVEL_PYTHON_PACKAGE} (${PROJECT_VERSION}-1) unstable; urgency=medium\n\n"
    "  * The Python module quivvel: counts, points and pictures as NumPy arrays.\n\n"
    " -- ${quivvel_python_contact}  Thu, 17 Dec 2026 12:00:00 +0000\n")
find_program(QUIVVEL_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${quivvel_python_changelog}.gz
    COMMAND ${QUIVVEL_GZIP} -9 -n -k -f ${quivvel_python_changelog}
    DEPENDS ${quivvel_python_changelog}
    VERBATIM)
add_custom_target(quivvel_python_changelog ALL DEPENDS ${quivvel_python_changelog}.gz)
install(FILES ${quivvel_python_changelog}.gz DESTINATION ${QUIVVEL_PYTHON_DOCDIR}
        COMPONENT python)
# Its first entry closes no Debian bug: the package comes from the project, not from Debian's
# archive, so there is no request for packaging to close.
install(FILES ${PROJECT_SOURCE_DIR}/dist/python3-quivvel.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${QUIVVEL_PYTHON_PACKAGE}
        COMPONENT python)

# The package's own CPack configuration. The module links no Python library (the interpreter
# provides it), so dpkg-shlibdeps finds only the C and C++ run-time; the interpreter and NumPy
# are named here.
string(JOIN "\n" quivvel_python_description
    "Quivvel integrates the Lorenz equations exactly, every step in 80-bit extended"
    "precision. This module hands its results to Python without files or copies:"
    "the counts of a density picture as a uint32 array, the stored points as a"
    "float64 array, and pictures whose pixels are NumPy arrays, each the same to"
    "the bit as quivvel-render's output for the same settings.")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/CPackPythonConfig.cmake @ONLY CONTENT [[
set(CPACK_GENERATOR DEB)
set(CPACK_CMAKE_GENERATOR "@CMAKE_GENERATOR@")
set(CPACK_INSTALL_CMAKE_PROJECTS "@PROJECT_BINARY_DIR@;@PROJECT_NAME@;python;/")
set(CPACK_PACKAGE_NAME @QUIVVEL_PYTHON_PACKAGE@)
set(CPACK_PACKAGE_VERSION @PROJECT_VERSION@)
set(CPACK_PACKAGE_FILE_NAME @QUIVVEL_PYTHON_PACKAGE@-@PROJECT_VERSION@-Linux)
set(CPACK_PACKAGE_VENDOR "The Quivvel developers")
set(CPACK_PACKAGE_CONTACT "@quivvel_python_contact@")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "exact Lorenz attractor counts and pictures as NumPy arrays")
set(CPACK_PACKAGE_DESCRIPTION "@quivvel_python_description@")
set(CPACK_STRIP_FILES ON)
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "@quivvel_python_contact@")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "python3 (>= @quivvel_python_version@), python3 (<< @Python_VERSION_MAJOR@.@next_minor@), python3-numpy")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_OBJCOPY_EXECUTABLE "@CMAKE_OBJCOPY@")
set(CPACK_STRIP_EXECUTABLE "@CMAKE_STRIP@")
]])
