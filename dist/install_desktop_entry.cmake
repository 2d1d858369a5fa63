# Writes the desktop entry at install time rather than at configure time: only then is
# CMAKE_INSTALL_PREFIX the prefix really installed to (`cmake --install --prefix`, a package).
# The entry starts the program in the folder that holds gnushort.txt, because the program reads
# its licence text from the working directory.
#
# In: QUIVVEL_DESKTOP_TEMPLATE, QUIVVEL_DESKTOP_STAGE (a build folder for the result),
#     QUIVVEL_BINDIR and QUIVVEL_SHAREDIR (install folders, relative to the prefix or absolute).

function(quivvel_full_install_dir out dir)
    if(IS_ABSOLUTE "${dir}")
        set(${out} "${dir}" PARENT_SCOPE)
    else()
        set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
    endif()
endfunction()

# Desktop entry values are strings in which a backslash is written doubled.
function(quivvel_desktop_string out text)
    string(REPLACE "\\" "\\\\" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

quivvel_full_install_dir(program "${QUIVVEL_BINDIR}/quivvel")
quivvel_full_install_dir(share_dir "${QUIVVEL_SHAREDIR}")
if(program MATCHES "[\n\r\t]" OR share_dir MATCHES "[\n\r\t]")
    message(FATAL_ERROR "A desktop entry cannot name a folder holding a line break or tab: "
                        "${CMAKE_INSTALL_PREFIX}")
endif()

# Exec: an argument holding a reserved character goes in double quotes, inside which " ` $ and
# \ take a backslash; a literal % is always written %%.
set(exec "${program}")
if(exec MATCHES "[] \"'\\\\><~|&;$*?#()`[]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
    set(exec "\"${exec}\"")
endif()
string(REPLACE "%" "%%" exec "${exec}")
quivvel_desktop_string(QUIVVEL_DESKTOP_EXEC "${exec}")
quivvel_desktop_string(QUIVVEL_DESKTOP_PATH "${share_dir}")

configure_file("${QUIVVEL_DESKTOP_TEMPLATE}" "${QUIVVEL_DESKTOP_STAGE}/quivvel.desktop" @ONLY)
file(INSTALL "${QUIVVEL_DESKTOP_STAGE}/quivvel.desktop"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/${QUIVVEL_APPLICATIONSDIR}")
