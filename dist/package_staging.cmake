# Read by cpack once it has installed into its staging folder, before it packs: what Debian's
# dh_strip and dh_installchangelogs do to a package's files.
#
# In: CPACK_TEMPORARY_INSTALL_DIRECTORY (set by cpack), CPACK_QUIVVEL_STRIP (the strip
#     program), CPACK_QUIVVEL_CHANGELOG (the compressed changelog.Debian) and
#     CPACK_QUIVVEL_LINTIAN_OVERRIDES (the tags lintian is wrong about for these packages).

# CPACK_STRIP_FILES drops the symbols; the compilers' version notes in .comment and .note are
# dropped too, as Debian's packages have them.
function(quivvel_strip_notes root)
    file(GLOB_RECURSE files LIST_DIRECTORIES false "${root}/*")
    foreach(path IN LISTS files)
        if(IS_SYMLINK "${path}")
            continue()
        endif()
        file(READ "${path}" magic LIMIT 4 HEX)
        if(magic STREQUAL "7f454c46")
            execute_process(
                COMMAND "${CPACK_QUIVVEL_STRIP}" --remove-section=.comment --remove-section=.note
                        "${path}"
                COMMAND_ERROR_IS_FATAL ANY)
        endif()
    endforeach()
endfunction()

# Every binary package of a Debian source carries the source's changelog beside its copyright
# file, in its own documentation folder, and may carry lintian overrides named after it.
function(quivvel_add_package_notes root)
    file(GLOB_RECURSE copyrights LIST_DIRECTORIES false "${root}/*/share/doc/*/copyright")
    if(NOT copyrights)
        message(FATAL_ERROR "No share/doc/*/copyright under ${root} for the changelog")
    endif()
    foreach(copyright IN LISTS copyrights)
        get_filename_component(docdir "${copyright}" DIRECTORY)
        get_filename_component(package "${docdir}" NAME)
        get_filename_component(sharedir "${docdir}/../.." ABSOLUTE)
        file(COPY_FILE "${CPACK_QUIVVEL_CHANGELOG}" "${docdir}/changelog.Debian.gz")
        file(MAKE_DIRECTORY "${sharedir}/lintian/overrides")
        file(COPY_FILE "${CPACK_QUIVVEL_LINTIAN_OVERRIDES}" "${sharedir}/lintian/overrides/${package}")
    endforeach()
endfunction()

quivvel_strip_notes("${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
quivvel_add_package_notes("${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
