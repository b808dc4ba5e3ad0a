# Installing and packaging. The installed tree is relocatable: the program
# finds share/tabrix/lang/ from its own bin/ folder, so a DESTDIR staging or
# a moved prefix runs as it is. An installed copy has no lang/ beside its
# executable and so keeps the user's files in the user's folders.
include(GNUInstallDirs)

set(TABRIX_APP_ID org.velmora.tabrix)
set(TABRIX_DATA ${CMAKE_SOURCE_DIR}/data)

# The icon theme's fixed sizes, rendered from the scalable icon.
find_package(Qt6 REQUIRED COMPONENTS Svg)
add_executable(tabrix_render_icon ${TABRIX_DATA}/RenderIcon.cpp)
target_link_libraries(tabrix_render_icon PRIVATE Qt6::Svg Qt6::Gui)
set(TABRIX_ICON_SIZES 16 22 24 32 48 64 128 256)
set(TABRIX_ICONS)
foreach(size ${TABRIX_ICON_SIZES})
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${TABRIX_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    # Qt's caches outlive main(); a sanitizer build would report them as leaks.
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:tabrix_render_icon> ${TABRIX_DATA}/icons/${TABRIX_APP_ID}.svg ${size} ${png}
    DEPENDS tabrix_render_icon ${TABRIX_DATA}/icons/${TABRIX_APP_ID}.svg
    VERBATIM)
  list(APPEND TABRIX_ICONS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Debian keeps manual pages and changelogs compressed, without time stamps.
set(TABRIX_MAN ${CMAKE_BINARY_DIR}/tabrix.1.gz)
add_custom_command(OUTPUT ${TABRIX_MAN}
  COMMAND gzip -9n -c ${TABRIX_DATA}/tabrix.1 > ${TABRIX_MAN}
  DEPENDS ${TABRIX_DATA}/tabrix.1)
set(TABRIX_CHANGELOG ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${TABRIX_CHANGELOG}
  COMMAND gzip -9n -c ${TABRIX_DATA}/changelog > ${TABRIX_CHANGELOG}
  DEPENDS ${TABRIX_DATA}/changelog)
add_custom_target(tabrix_install_data ALL DEPENDS ${TABRIX_ICONS} ${TABRIX_MAN} ${TABRIX_CHANGELOG})

install(TARGETS tabrix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/lang/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tabrix/lang
  FILES_MATCHING PATTERN "*.lng")
install(FILES ${TABRIX_DATA}/${TABRIX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TABRIX_DATA}/${TABRIX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TABRIX_DATA}/icons/${TABRIX_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${TABRIX_MAN} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TABRIX_DATA}/copyright ${TABRIX_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tabrix)

# cmake --build build --target package: a .deb for Debian 12.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tabrix)
set(CPACK_PACKAGE_VENDOR Velmora)
set(CPACK_PACKAGE_CONTACT "Velmora <tabrix@velmora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for delimited text files (CSV, TSV)")
set(CPACK_PACKAGE_DESCRIPTION "Tabrix opens a delimited text file (comma, semicolon, tab or other
separators) in a grid, where cells are edited in place and rows and columns
are added and removed. It sorts and finds, exports XML, Excel and HTML,
prints, and keeps every byte of an untouched file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.velmora.example/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beyond the libraries: the X11 platform plugin, Qt's own translations for the
# standard dialogs, and a font with the Chinese and Japanese characters.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
