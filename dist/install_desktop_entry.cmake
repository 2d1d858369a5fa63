# Writes a desktop entry at install time rather than at configure time: only then is
# CMAKE_INSTALL_PREFIX the prefix really installed to (`cmake --install --prefix`, a package).
# The entry names its program by the full installed path. Quivvel's entry also starts the
# program in the folder that holds gnushort.txt, because the program reads its licence text from
# the working directory.
#
# In: QUIVVEL_ENTRY_PROGRAM (the program's file name), QUIVVEL_ENTRY_TEMPLATE,
#     QUIVVEL_ENTRY_STAGE (a build folder for the result), QUIVVEL_BINDIR,
#     QUIVVEL_APPLICATIONSDIR and, for a Path= line, QUIVVEL_SHAREDIR (install folders, relative
#     to the prefix or absolute).
# The template's @QUIVVEL_DESKTOP_EXEC@ and @QUIVVEL_DESKTOP_PATH@ are filled in.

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

quivvel_full_install_dir(program "${QUIVVEL_BINDIR}/${QUIVVEL_ENTRY_PROGRAM}")
quivvel_full_install_dir(applications_dir "${QUIVVEL_APPLICATIONSDIR}")
set(share_dir "")
if(DEFINED QUIVVEL_SHAREDIR)
    quivvel_full_install_dir(share_dir "${QUIVVEL_SHAREDIR}")
endif()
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

configure_file("${QUIVVEL_ENTRY_TEMPLATE}"
               "${QUIVVEL_ENTRY_STAGE}/${QUIVVEL_ENTRY_PROGRAM}.desktop" @ONLY)
file(INSTALL "${QUIVVEL_ENTRY_STAGE}/${QUIVVEL_ENTRY_PROGRAM}.desktop"
     DESTINATION "${applications_dir}")
