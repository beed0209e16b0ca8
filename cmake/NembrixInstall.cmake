# What `cmake --install` puts where, and the Debian package CPack makes of it. Programs find
# their resources in ../share/nembrix from their own folder, so the prefix can be anything.
include(GNUInstallDirs)

set(NEMBRIX_DATA_DIR ${CMAKE_INSTALL_DATADIR}/nembrix)

install(TARGETS nembrix nembrix-app RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Resources (the icons go to the icon theme instead) and the sample pictures the snapshots use.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${NEMBRIX_DATA_DIR}
        PATTERN icons EXCLUDE)
foreach(set plant-aloe street)
    install(FILES ${CMAKE_SOURCE_DIR}/samples/${set}/1.jpg ${CMAKE_SOURCE_DIR}/samples/${set}/2.jpg
                  ${CMAKE_SOURCE_DIR}/samples/${set}/back.jpg
            DESTINATION ${NEMBRIX_DATA_DIR}/samples/${set})
endforeach()
# The plant's further pictures, for sets of three to five appearances.
install(FILES ${CMAKE_SOURCE_DIR}/samples/plant-aloe/3.jpg
              ${CMAKE_SOURCE_DIR}/samples/plant-aloe/4.jpg
              ${CMAKE_SOURCE_DIR}/samples/plant-aloe/5.jpg
        DESTINATION ${NEMBRIX_DATA_DIR}/samples/plant-aloe)

# Desktop integration.
install(FILES ${CMAKE_SOURCE_DIR}/src/app/nembrix.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/org.nembrix.Nembrix.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/nembrix.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME nembrix)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/nembrix-app.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME nembrix-app)

# Manual pages, made from each program's --help when it is built (not in the sanitized tree, which
# is never installed).
if(NOT NEMBRIX_SANITIZE)
foreach(program nembrix nembrix-app)
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    set(subcommands OFF)
    if(program STREQUAL nembrix)
        set(summary "put the same person into one photograph twice, from the command line")
        set(subcommands ON)
    else()
        set(summary "put the same person into one photograph twice, in a window")
    endif()
    # Installed compressed, as Debian's policy asks (-n: no name or time inside, reproducible).
    add_custom_command(
        OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DNAME=${program}
                "-DSUMMARY=${summary}" -DVERSION=${PROJECT_VERSION} -DSUBCOMMANDS=${subcommands}
                -DEXTRA=${CMAKE_SOURCE_DIR}/packaging/${program}.man-extra -DOUT=${page}
                -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
        COMMAND gzip -9nf ${page}
        DEPENDS ${program} ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
                ${CMAKE_SOURCE_DIR}/packaging/${program}.man-extra
        COMMENT "Manual page ${program}(1)")
    list(APPEND NEMBRIX_MAN_PAGES ${page}.gz)
endforeach()
add_custom_target(nembrix-man ALL DEPENDS ${NEMBRIX_MAN_PAGES})
install(FILES ${NEMBRIX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# cpack -G DEB: dependencies come from the programs' shared libraries (dpkg-shlibdeps); the font
# the screens draw with is opened at run time, so it is named here.
set(CPACK_PACKAGE_NAME nembrix)
set(CPACK_PACKAGE_VENDOR "Nembrix")
set(CPACK_PACKAGE_CONTACT "Nembrix developers <nembrix@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Puts the same person into one photograph twice")
set(CPACK_PACKAGE_DESCRIPTION
    "From a first picture of the subject, a second with the subject standing elsewhere and,\n"
    "optionally, one of the empty background, Nembrix aligns the pictures, finds the subject in\n"
    "each and blends them so the subject appears twice. It comes as a command line (nembrix) and\n"
    "as an application in a desktop window (nembrix-app).")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/;/\\\\.git/;/out/")
include(CPack)
