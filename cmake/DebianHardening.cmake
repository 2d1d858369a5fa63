# Debian's hardening flags, as dpkg-buildflags gives them to every package built on Debian:
# fortified libc calls, a stack protector, format checks, read-only relocations bound at start
# (bind-now); executables are PIE by the compiler's default. Optimisation and debug flags stay
# the build type's, and the file prefix maps are left out: they are for reproducible paths,
# not hardening, and would give each worktree its own compiler cache.
# QUIVVEL_HARDENING is AUTO, ON or OFF (see CMakeLists.txt).
find_program(QUIVVEL_DPKG_BUILDFLAGS dpkg-buildflags)
if(QUIVVEL_HARDENING STREQUAL "AUTO")
    string(TOUPPER "${CMAKE_BUILD_TYPE}" hardening_build_type)
    if(NOT QUIVVEL_DPKG_BUILDFLAGS)
        set(hardening_off "no dpkg-buildflags (package dpkg-dev)")
    elseif(CMAKE_CONFIGURATION_TYPES
           OR NOT hardening_build_type MATCHES "^(RELEASE|RELWITHDEBINFO|MINSIZEREL)$")
        # _FORTIFY_SOURCE warns without optimisation, an error with QUIVVEL_WERROR.
        set(hardening_off "the build type is not an optimised one")
    elseif(QUIVVEL_SANITIZE OR QUIVVEL_FUZZ OR CMAKE_CXX_FLAGS MATCHES "-fsanitize")
        # Fortified calls hide the errors in them from the sanitizers.
        set(hardening_off "a sanitizer or fuzz build")
    endif()
    if(DEFINED hardening_off)
        message(STATUS "Hardening: off (AUTO: ${hardening_off})")
        return()
    endif()
elseif(NOT QUIVVEL_HARDENING)
    return()
elseif(NOT QUIVVEL_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "QUIVVEL_HARDENING needs dpkg-buildflags (package dpkg-dev)")
endif()

function(quivvel_dpkg_buildflags name out)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${QUIVVEL_DPKG_BUILDFLAGS} --get ${name}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g|O.*|f(file|debug|macro)-prefix-map=.*)$")
    set(${out} ${flags} PARENT_SCOPE)
endfunction()

quivvel_dpkg_buildflags(CPPFLAGS hardening_cppflags)
quivvel_dpkg_buildflags(CXXFLAGS hardening_cxxflags)
quivvel_dpkg_buildflags(LDFLAGS hardening_ldflags)
add_compile_options(${hardening_cppflags} ${hardening_cxxflags})
add_link_options(${hardening_ldflags})
message(STATUS "Hardening: ${hardening_cppflags} ${hardening_cxxflags} ${hardening_ldflags}")
