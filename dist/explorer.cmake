# quivvel-explorer as a desktop program: its menu entry, its icon and its manual page. The
# program itself installs from explorer/.
if(NOT TARGET quivvel-explorer)
    return()
endif()

# The entry names the program by its full installed path, known only at install time.
install(CODE "
    set(QUIVVEL_ENTRY_PROGRAM quivvel-explorer)
    set(QUIVVEL_ENTRY_TEMPLATE \"${CMAKE_CURRENT_SOURCE_DIR}/quivvel-explorer.desktop.in\")
    set(QUIVVEL_ENTRY_STAGE \"${CMAKE_CURRENT_BINARY_DIR}/explorer-entry\")
    set(QUIVVEL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(QUIVVEL_APPLICATIONSDIR \"${QUIVVEL_INSTALL_APPLICATIONSDIR}\")
    include(\"${CMAKE_CURRENT_SOURCE_DIR}/install_desktop_entry.cmake\")
")

# The icon is the explorer's own kind of picture: the wings face on, drawn by quivvel-render
# at each size.
set(explorer_icons "")
foreach(size 16 32 48 256)
    # Scale 0.0016 a pixel of the side, written with four decimals.
    math(EXPR scale "${size} * 16")
    string(LENGTH "${scale}" digits)
    if(digits LESS 4)
        set(scale "0${scale}")
    endif()
    math(EXPR lift "-${size} / 20")
    set(icon ${CMAKE_CURRENT_BINARY_DIR}/explorer-icons/${size}/quivvel-explorer.png)
    add_custom_command(OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/explorer-icons/${size}
        COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C $<TARGET_FILE:quivvel-render> --type density --trajectories 8 --count 3000000 --view 0,90
                --gradient inferno --scale 0.${scale} --offset-top ${lift}
                --size ${size}x${size} -o ${icon}
        DEPENDS quivvel-render
        COMMENT "Drawing the explorer's ${size}x${size} icon"
        VERBATIM)
    list(APPEND explorer_icons ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(quivvel_explorer_icons ALL DEPENDS ${explorer_icons})

set(explorer_page ${CMAKE_CURRENT_BINARY_DIR}/man/quivvel-explorer.1)
configure_file(man/quivvel-explorer.1.in ${explorer_page} @ONLY)
add_custom_command(OUTPUT ${explorer_page}.gz
    COMMAND ${QUIVVEL_GZIP} -9 -n -k -f ${explorer_page}
    DEPENDS ${explorer_page}
    COMMENT "Compressing the manual page quivvel-explorer.1"
    VERBATIM)
add_custom_target(quivvel_explorer_manual_page ALL DEPENDS ${explorer_page}.gz)
install(FILES ${explorer_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
