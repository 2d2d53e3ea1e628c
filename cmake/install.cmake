# How `cmake --install` lays the game out.
#
# The game reads its pictures and sounds by bare name from the current directory, keeps
# no setting and reads no command line, so wherever it is installed it must be started
# in a folder that holds its data.
#
# Linux and other freedesktop systems: the executable goes to libexec/sdvigayki/, the data
# to share/sdvigayki/, and bin/sdvigayki is a launcher script that runs the game in the
# player's own game folder (~/.local/share/sdvigayki/), set up with links to the installed
# data, so that a picture set of the player's own needs no root; where that folder cannot
# be set up, it plays in the data folder and libexec/sdvigayki/sdvigayki-notice says why. A desktop entry, hicolor
# icons and AppStream metainfo put it in the desktop's menu; bin/sdvigayki-make-custom
# makes the player's own picture set; bin/sdvigayki-uninstall removes the installed files,
# as listed in share/sdvigayki/install_manifest.txt.
#
# A package is laid out with, for example,
#   -DCMAKE_INSTALL_BINDIR=games -DSDV_INSTALL_DATADIR=share/games/sdvigayki
#   -DSDV_INSTALL_UNINSTALL=OFF
# (debian/rules does so).
#
# Windows has no install rules: dist/windows/ makes its zip and installer.

# The class of the game's windows on X11, which is the name of its executable: the
# desktop entry names it, so that a shell pairs the running game with its menu entry.
set(SDV_WM_CLASS sdvigayki)
set(SDV_HOMEPAGE https://sdvigayki.org/)

include(GNUInstallDirs)
set(SDV_INSTALL_GAMEDIR ${CMAKE_INSTALL_LIBEXECDIR}/sdvigayki CACHE STRING
    "Folder of the game's executable, relative to the prefix or absolute")
set(SDV_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/sdvigayki CACHE STRING
    "Folder of the game's pictures and sounds, relative to the prefix or absolute")
option(SDV_INSTALL_UNINSTALL
    "Install bin/sdvigayki-uninstall and the list of installed files it removes (off for a package)" ON)

set(sdv_icon_sizes 16 32 48 64 128 256)
set(sdv_applications_dir ${CMAKE_INSTALL_DATADIR}/applications)
set(sdv_folders ${CMAKE_INSTALL_BINDIR} ${SDV_INSTALL_GAMEDIR} ${SDV_INSTALL_DATADIR}
    ${sdv_applications_dir} ${CMAKE_INSTALL_DATADIR}/metainfo ${CMAKE_INSTALL_MANDIR}/man6
    ${CMAKE_INSTALL_DOCDIR})
foreach(size IN LISTS sdv_icon_sizes)
    list(APPEND sdv_folders ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The settings of cmake/install_steps.cmake, which runs first and last.
install(CODE "
    set(SDV_SOURCE_DIR [==[${PROJECT_SOURCE_DIR}]==])
    set(SDV_BINARY_DIR [==[${PROJECT_BINARY_DIR}]==])
    set(SDV_BINDIR [==[${CMAKE_INSTALL_BINDIR}]==])
    set(SDV_GAMEDIR [==[${SDV_INSTALL_GAMEDIR}]==])
    set(SDV_DATADIR [==[${SDV_INSTALL_DATADIR}]==])
    set(SDV_APPLICATIONSDIR [==[${sdv_applications_dir}]==])
    set(SDV_FOLDERS [==[${sdv_folders}]==])
    set(SDV_UNINSTALL ${SDV_INSTALL_UNINSTALL})
    set(SDV_UNINSTALL_NAME sdvigayki-uninstall)
    set(SDV_MANIFEST [==[${SDV_INSTALL_DATADIR}/install_manifest.txt]==])
    set(SDV_APP_ID ${SDV_APP_ID})
    set(SDV_WM_CLASS ${SDV_WM_CLASS})
    include([==[${PROJECT_SOURCE_DIR}/cmake/install_steps.cmake]==])
    sdv_begin_install()
")

install(TARGETS sdvigayki sdvigayki-notice RUNTIME DESTINATION ${SDV_INSTALL_GAMEDIR})
install(TARGETS sdvigayki-make-custom RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${SDV_INSTALL_DATADIR}
    FILES_MATCHING PATTERN "*.bmp" PATTERN "*.wav")
install(FILES ${PROJECT_SOURCE_DIR}/dist/sdvigayki.6 ${PROJECT_SOURCE_DIR}/dist/sdvigayki-make-custom.6
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

configure_file(${PROJECT_SOURCE_DIR}/dist/sdvigayki.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/dist/${SDV_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dist/${SDV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icons are drawn at build time from the 16 × 16 and 17 × 17 application icon.
set(sdv_icon_dir ${PROJECT_BINARY_DIR}/dist/icons)
set(sdv_icons)
foreach(size IN LISTS sdv_icon_sizes)
    set(icon ${sdv_icon_dir}/${size}x${size}/apps/${SDV_APP_ID}.png)
    list(APPEND sdv_icons ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
set(sdv_icon_sources
    ${PROJECT_SOURCE_DIR}/assets/icon16.bmp ${PROJECT_SOURCE_DIR}/assets/icon16_mask.bmp
    ${PROJECT_SOURCE_DIR}/assets/icon17.bmp ${PROJECT_SOURCE_DIR}/assets/icon17_mask.bmp)
add_custom_command(OUTPUT ${sdv_icons}
    COMMAND make_icons ${sdv_icon_dir} ${SDV_APP_ID} ${sdv_icon_sources}
    DEPENDS make_icons ${sdv_icon_sources}
    COMMENT "Drawing the desktop icons"
    VERBATIM)
add_custom_target(desktop_icons ALL DEPENDS ${sdv_icons})

# The launcher, the desktop entry, the uninstall command and its list.
install(CODE "sdv_finish_install()")

if(SDV_BUILD_TESTS)
    add_test(NAME install.DesktopTree
        COMMAND sh ${PROJECT_SOURCE_DIR}/dist/install_test.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
    # CMake keeps its list of the last install in the build folder; nothing else may install meanwhile.
    set_tests_properties(install.DesktopTree PROPERTIES RUN_SERIAL TRUE)
    add_test(NAME build.NoRunpath COMMAND sh ${PROJECT_SOURCE_DIR}/dist/runpath_test.sh ${PROJECT_BINARY_DIR})
    # What scripts/bootstrap.sh installs for each mode, and the README's Packaging line.
    add_test(NAME setup.PackageLists COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/setup_test.sh ${PROJECT_SOURCE_DIR})
    if(SDV_TEST_PACKAGE)
        # A build of its own, in Release, from a copy of the tree; it uses SDV_JOBS cores.
        add_test(NAME package.Debian
            COMMAND sh ${PROJECT_SOURCE_DIR}/dist/package_test.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/package)
        set_tests_properties(package.Debian PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 3600 PROCESSORS 2)
        # The README's commands pasted as written, in a copy of the tree, over a throwaway
        # layer of the system: the package built and installed, the sets, CMake's installs.
        add_test(NAME package.ReadmeCommands
            COMMAND sh ${PROJECT_SOURCE_DIR}/dist/readme_test.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/readme)
        set_tests_properties(package.ReadmeCommands PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 3600 PROCESSORS 2)
    endif()
endif()
