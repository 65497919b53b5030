# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Where an installed Pictograve lives. The program reads its side files from
# the folder that really holds its executable, so the executable and those
# files share one private folder; bin/ only holds a link to it. The converter
# is a useful command by itself and is installed on its own.

set(PICTOGRAVE_INSTALL_APPDIR lib/pictograve)
set(pictograve_resources ${PROJECT_SOURCE_DIR}/resources)
set(pictograve_packaging ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS pictograve RUNTIME DESTINATION ${PICTOGRAVE_INSTALL_APPDIR})
install(FILES ${pictograve_resources}/HAND-M.CUR ${pictograve_resources}/drag.ico
        DESTINATION ${PICTOGRAVE_INSTALL_APPDIR})
install(FILES ${pictograve_resources}/x/o.cjs DESTINATION ${PICTOGRAVE_INSTALL_APPDIR}/x)
install(DIRECTORY ${pictograve_resources}/Samples/ DESTINATION ${PICTOGRAVE_INSTALL_APPDIR}/Samples)

# bin/pictograve -> ../lib/pictograve/pictograve, relative so that the tree
# can be moved (staging, packaging) as a whole.
file(RELATIVE_PATH pictograve_link_target /${CMAKE_INSTALL_BINDIR} /${PICTOGRAVE_INSTALL_APPDIR}/pictograve)
install(CODE "
  set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/pictograve\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(REMOVE \"\${link}\")
  message(STATUS \"Linking: \${link} -> ${pictograve_link_target}\")
  file(CREATE_LINK \"${pictograve_link_target}\" \"\${link}\" SYMBOLIC)
")

install(TARGETS pictograve-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The desktop's view of the program: menu entry, icons, software-centre entry.
install(FILES ${pictograve_resources}/pictograve.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${pictograve_resources}/icons/pictograve-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME pictograve.png)
endforeach()
install(FILES ${pictograve_packaging}/org.example.pictograve.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages, compressed the way Debian ships them (no name or time stamp
# in the gzip header, so the bytes do not change between builds).
find_program(PICTOGRAVE_GZIP gzip REQUIRED)
set(pictograve_man_pages)
foreach(page pictograve pictograve-convert)
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${PICTOGRAVE_GZIP} -9nc ${pictograve_packaging}/${page}.1 > ${compressed}
    DEPENDS ${pictograve_packaging}/${page}.1
    COMMENT "Compressing the manual page ${page}(1)")
  list(APPEND pictograve_man_pages ${compressed})
endforeach()
add_custom_target(pictograve_man_pages ALL DEPENDS ${pictograve_man_pages})
install(FILES ${pictograve_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
