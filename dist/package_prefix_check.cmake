# Read by cpack. Paths compiled into the program (the About window's link to the README) name
# the prefix the build folder was configured for, but the package installs into /usr.
if(NOT CPACK_QUIVVEL_BUILD_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
    message(WARNING
        "This build folder is configured for ${CPACK_QUIVVEL_BUILD_PREFIX}, the package installs "
        "into ${CPACK_PACKAGING_INSTALL_PREFIX}: paths compiled into the program will not "
        "match. Build the package in a folder configured with "
        "-DCMAKE_INSTALL_PREFIX=${CPACK_PACKAGING_INSTALL_PREFIX}.")
endif()
