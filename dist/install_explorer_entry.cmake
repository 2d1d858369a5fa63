# Writes the explorer's desktop entry at install time, when CMAKE_INSTALL_PREFIX is the prefix
# really installed to, naming the program by its full path.
#
# In: QUIVVEL_EXPLORER_TEMPLATE, QUIVVEL_EXPLORER_STAGE (a build folder for the result),
#     QUIVVEL_BINDIR and QUIVVEL_APPLICATIONSDIR (relative to the prefix or absolute).

if(IS_ABSOLUTE "${QUIVVEL_BINDIR}")
    set(program "${QUIVVEL_BINDIR}/quivvel-explorer")
else()
    set(program "${CMAKE_INSTALL_PREFIX}/${QUIVVEL_BINDIR}/quivvel-explorer")
endif()
if(program MATCHES "[\n\r\t]")
    message(FATAL_ERROR "A desktop entry cannot name a folder holding a line break or tab: "
                        "${CMAKE_INSTALL_PREFIX}")
endif()

# Exec: a path holding a reserved character goes in double quotes, inside which " ` $ and \
# take a backslash; a literal % is written %%; and a desktop entry's string doubles each \.
set(exec "${program}")
if(exec MATCHES "[] \"'\\\\><~|&;$*?#()`[]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
    set(exec "\"${exec}\"")
endif()
string(REPLACE "%" "%%" exec "${exec}")
string(REPLACE "\\" "\\\\" QUIVVEL_EXPLORER_EXEC "${exec}")

configure_file("${QUIVVEL_EXPLORER_TEMPLATE}" "${QUIVVEL_EXPLORER_STAGE}/quivvel-explorer.desktop"
               @ONLY)
if(IS_ABSOLUTE "${QUIVVEL_APPLICATIONSDIR}")
    set(destination "${QUIVVEL_APPLICATIONSDIR}")
else()
    set(destination "${CMAKE_INSTALL_PREFIX}/${QUIVVEL_APPLICATIONSDIR}")
endif()
file(INSTALL "${QUIVVEL_EXPLORER_STAGE}/quivvel-explorer.desktop" DESTINATION "${destination}")
