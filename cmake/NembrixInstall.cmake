# What `cmake --install` puts where, and the Debian packages CPack makes of it: `programs` (the
# package nembrix) and `data` (nembrix-data, the same on every architecture). Programs find their
# resources in ../share/nembrix from their own folder, so the prefix can be anything.
include(GNUInstallDirs)
include(${CMAKE_SOURCE_DIR}/cmake/DebianChangelog.cmake)

set(NEMBRIX_DATA_DIR ${CMAKE_INSTALL_DATADIR}/nembrix)

nembrix_read_changelog(${CMAKE_SOURCE_DIR}/packaging/changelog)
if(NOT NEMBRIX_CHANGELOG_VERSION STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/changelog's newest entry is ${NEMBRIX_CHANGELOG_VERSION}, the "
                        "project's version ${PROJECT_VERSION}: add an entry for this version")
endif()

install(TARGETS nembrix nembrix-app RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Resources (the icons go to the icon theme instead) and the sample pictures the snapshots use.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${NEMBRIX_DATA_DIR} COMPONENT data
        PATTERN icons EXCLUDE)
foreach(set plant-aloe street)
    install(FILES ${CMAKE_SOURCE_DIR}/samples/${set}/1.jpg ${CMAKE_SOURCE_DIR}/samples/${set}/2.jpg
                  ${CMAKE_SOURCE_DIR}/samples/${set}/back.jpg
            DESTINATION ${NEMBRIX_DATA_DIR}/samples/${set} COMPONENT data)
endforeach()
# The plant's further pictures, for sets of three to five appearances.
install(FILES ${CMAKE_SOURCE_DIR}/samples/plant-aloe/3.jpg
              ${CMAKE_SOURCE_DIR}/samples/plant-aloe/4.jpg
              ${CMAKE_SOURCE_DIR}/samples/plant-aloe/5.jpg
        DESTINATION ${NEMBRIX_DATA_DIR}/samples/plant-aloe COMPONENT data)

# Desktop integration.
install(FILES ${CMAKE_SOURCE_DIR}/src/app/nembrix.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT data)

# The metainfo names the installed user guide by its full path (in a key of its own: AppStream's
# help address must be on the web), so it is written when installing, under the prefix of that
# install; its releases come from the changelog.
string(REGEX REPLACE "^.*<(.*)>$" "\\1" NEMBRIX_MAINTAINER_ADDRESS "${NEMBRIX_MAINTAINER}")
set(NEMBRIX_GUIDE_URL "@NEMBRIX_GUIDE_URL@")
set(NEMBRIX_METAINFO ${CMAKE_BINARY_DIR}/packaging/org.nembrix.Nembrix.metainfo.xml)
configure_file(${CMAKE_SOURCE_DIR}/packaging/org.nembrix.Nembrix.metainfo.xml.in
               ${NEMBRIX_METAINFO}.in @ONLY)
install(CODE "
    get_filename_component(prefix \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
    set(NEMBRIX_GUIDE_URL \"file://\${prefix}/${NEMBRIX_DOC_DIR}/guide/index.html\")
    configure_file(${NEMBRIX_METAINFO}.in ${NEMBRIX_METAINFO} @ONLY)")
install(FILES ${NEMBRIX_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Each package's copyright and changelog (compressed, as Debian's policy asks; -n: no name or
# time inside, reproducible).
set(NEMBRIX_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
    OUTPUT ${NEMBRIX_CHANGELOG_GZ}
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${NEMBRIX_CHANGELOG_GZ}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
    COMMENT "Compressed changelog")
add_custom_target(nembrix-changelog ALL DEPENDS ${NEMBRIX_CHANGELOG_GZ})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${NEMBRIX_CHANGELOG_GZ}
        DESTINATION ${NEMBRIX_DOC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${NEMBRIX_CHANGELOG_GZ}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/nembrix-data COMPONENT data)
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

# Removes what `cmake --install` put down, as its manifest lists it: `cmake --build build --target
# uninstall`, or `cmake -P build/nembrix-uninstall.cmake` (as root for a system prefix).
configure_file(${CMAKE_SOURCE_DIR}/cmake/Uninstall.cmake.in ${CMAKE_BINARY_DIR}/nembrix-uninstall.cmake
               @ONLY)
add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -P ${CMAKE_BINARY_DIR}/nembrix-uninstall.cmake
                  USES_TERMINAL)

# cpack: two Debian packages. nembrix's dependencies come from its programs' shared libraries
# (dpkg-shlibdeps); the font the screens draw with is opened at run time, so it is named here.
set(CPACK_PACKAGE_NAME nembrix)
set(CPACK_PACKAGE_VENDOR "The Nembrix developers")
set(CPACK_PACKAGE_CONTACT "${NEMBRIX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${NEMBRIX_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://nembrix.org/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs data)

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME nembrix)
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION
    "puts the same person into one photograph twice\n"
    "From a first picture of the subject, a second with the subject standing\n"
    "elsewhere and, optionally, one of the empty background, Nembrix aligns the\n"
    "pictures, finds the subject in each and blends them so the subject appears\n"
    "twice. It comes as a command line (nembrix) and as an application in a\n"
    "desktop window (nembrix-app).")
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS
    "fonts-dejavu-core, nembrix-data (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_RECOMMENDS "xdg-utils")

set(CPACK_DEBIAN_DATA_PACKAGE_NAME nembrix-data)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_COMPONENT_DATA_DESCRIPTION
    "puts the same person into one photograph twice (data)\n"
    "The lookup tables of the looks, the tile set, artwork, sounds, icons and\n"
    "sample pictures of Nembrix, the same on every architecture.")
string(REPLACE ";" "" CPACK_COMPONENT_PROGRAMS_DESCRIPTION "${CPACK_COMPONENT_PROGRAMS_DESCRIPTION}")
string(REPLACE ";" "" CPACK_COMPONENT_DATA_DESCRIPTION "${CPACK_COMPONENT_DATA_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/;/\\\\.git/;/out/")
include(CPack)
