# Install rules and the Debian package (cpack, or scripts/package).
include(GNUInstallDirs)

option(TOCKBELL_INSTALL_AUTOSTART
       "Also install the autostart entry system-wide, so Токбелл starts with every user's session" OFF)
# Absolute on purpose: the desktop reads only $XDG_CONFIG_DIRS (/etc/xdg), whatever the prefix.
set(TOCKBELL_AUTOSTART_DIR "/etc/xdg/autostart" CACHE PATH
    "Where TOCKBELL_INSTALL_AUTOSTART puts the autostart entry")

set(TOCKBELL_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(TOCKBELL_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)
set(TOCKBELL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/tockbell)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The changelog, the manual page and the AppStream data name the version of project(), as the
# package and the About box do; none of them writes it down a second time.
configure_file(${TOCKBELL_PACKAGING_DIR}/copyright.in ${TOCKBELL_PACKAGING_OUT}/copyright @ONLY)
configure_file(${TOCKBELL_PACKAGING_DIR}/changelog.in ${TOCKBELL_PACKAGING_OUT}/changelog @ONLY)
configure_file(${TOCKBELL_PACKAGING_DIR}/tockbell.1 ${TOCKBELL_PACKAGING_OUT}/tockbell.1 @ONLY)
configure_file(${TOCKBELL_PACKAGING_DIR}/io.github.tockbell.Tockbell.metainfo.xml
               ${TOCKBELL_PACKAGING_OUT}/io.github.tockbell.Tockbell.metainfo.xml @ONLY)

# Debian wants the manual page and the changelog compressed at the highest level, and -n keeps
# the output the same from one build to the next.
set(TOCKBELL_COMPRESSED)
foreach(name tockbell.1 changelog)
  add_custom_command(OUTPUT ${TOCKBELL_PACKAGING_OUT}/${name}.gz
                     COMMAND gzip -9 -n -k -f ${TOCKBELL_PACKAGING_OUT}/${name}
                     DEPENDS ${TOCKBELL_PACKAGING_OUT}/${name}
                     VERBATIM)
  list(APPEND TOCKBELL_COMPRESSED ${TOCKBELL_PACKAGING_OUT}/${name}.gz)
endforeach()
add_custom_target(tockbell_packaging_files ALL DEPENDS ${TOCKBELL_COMPRESSED})

# The debug information for tockbell-dbgsym comes from tockbell_build_flags, which every
# library of the program and the program itself link (top-level CMakeLists.txt).

install(TARGETS tockbell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TOCKBELL_PACKAGING_DIR}/io.github.tockbell.Tockbell.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TOCKBELL_PACKAGING_OUT}/io.github.tockbell.Tockbell.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/tockbell-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME tockbell.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/tockbell.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${TOCKBELL_PACKAGING_OUT}/tockbell.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TOCKBELL_PACKAGING_DIR}/tockbell-autostart.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tockbell)
install(FILES ${TOCKBELL_PACKAGING_OUT}/copyright ${TOCKBELL_PACKAGING_OUT}/changelog.gz
              ${TOCKBELL_PACKAGING_DIR}/README.Debian ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${TOCKBELL_DOCDIR})

if(TOCKBELL_INSTALL_AUTOSTART)
  # A component of its own, so `cmake --install --component autostart` puts just this in place.
  install(FILES ${TOCKBELL_PACKAGING_DIR}/tockbell-autostart.desktop
          DESTINATION ${TOCKBELL_AUTOSTART_DIR} RENAME tockbell.desktop COMPONENT autostart)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tockbell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${TOCKBELL_AUTHOR})
set(CPACK_PACKAGE_CONTACT "${TOCKBELL_AUTHOR} <${TOCKBELL_CONTACT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tray notifier that shows a preset notification at a set time")
# CPack copies these lines into the control file as they are, so they stay under 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Токбелл (Tockbell) lives in the notification area (system tray) of the"
       "desktop and shows one preset notification every day when the clock"
       "reaches the set time, or on demand from its tray menu or command line."
       ""
       "The notification is a borderless window with an icon, a caption and a"
       "coloured message panel, in the user's colours and font, optionally with"
       "rounded corners, semi-transparent and with a sound. A settings dialog,"
       "reachable from the tray icon and from the hot key Ctrl+Shift+F1, sets"
       "the text, the time, the look and the sound.")
# No Homepage field: the project has no web site yet (README.md says what a release sets).
# CPack moves the binary's debug information into tockbell-dbgsym, strips the binary and links
# the two with .gnu_debuglink; CPACK_STRIP_FILES would strip first and leave nothing to move.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_TOCKBELL_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_PRE_BUILD_SCRIPTS ${TOCKBELL_PACKAGING_DIR}/strip-comment.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${TOCKBELL_PACKAGING_DIR}/fix-dbgsym.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at the first sound, so dpkg-shlibdeps cannot see them in the binary.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsndfile1 (>= 1.0.20), libpulse0 (>= 0.99.1)")
# The X11 platform plugin ships in libqt6gui6, which dpkg-shlibdeps finds; the Wayland one is
# separate and only needed where the program runs without XWayland.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
# Qt's own dialogs in Russian, like the rest of the program.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
if(TOCKBELL_INSTALL_AUTOSTART AND IS_ABSOLUTE "${TOCKBELL_AUTOSTART_DIR}")
  # Files under /etc must be conffiles, so a user's edit survives an upgrade.
  file(WRITE ${TOCKBELL_PACKAGING_OUT}/conffiles "${TOCKBELL_AUTOSTART_DIR}/tockbell.desktop\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${TOCKBELL_PACKAGING_OUT}/conffiles)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
include(CPack)
