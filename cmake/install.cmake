# How `cmake --install` lays the game out.
#
# The game reads its pictures and sounds by bare name from the current directory, keeps
# no setting and reads no command line, so wherever it is installed it must be started
# in the folder that holds its data.
#
# Linux and other freedesktop systems: the executable goes to libexec/sdvigayki/, the data
# to share/sdvigayki/, and bin/sdvigayki is a launcher script that changes into the data
# folder and runs the game; a desktop entry, hicolor icons and AppStream metainfo put it
# in the desktop's menu. bin/sdvigayki-make-custom makes the player's own picture set.
#
# Windows has no install rules: dist/windows/ makes its zip and installer.

set(SDV_APP_ID org.sdvigayki.Sdvigayki)

include(GNUInstallDirs)
set(sdv_data_dest ${CMAKE_INSTALL_DATADIR}/sdvigayki)
set(sdv_libexec_dest ${CMAKE_INSTALL_LIBEXECDIR}/sdvigayki)

install(TARGETS sdvigayki RUNTIME DESTINATION ${sdv_libexec_dest})
install(TARGETS sdvigayki-make-custom RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${sdv_data_dest}
    FILES_MATCHING PATTERN "*.bmp" PATTERN "*.wav")

# The launcher finds the data and the game relative to itself, so the installed tree
# can move with its prefix; folders given as absolute paths stay absolute.
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_DATADIR}"
        OR IS_ABSOLUTE "${CMAKE_INSTALL_LIBEXECDIR}")
    set(SDV_LAUNCH_DATA ${CMAKE_INSTALL_FULL_DATADIR}/sdvigayki)
    set(SDV_LAUNCH_GAME ${CMAKE_INSTALL_FULL_LIBEXECDIR}/sdvigayki/sdvigayki)
else()
    file(RELATIVE_PATH sdv_to_data /p/${CMAKE_INSTALL_BINDIR} /p/${sdv_data_dest})
    file(RELATIVE_PATH sdv_to_libexec /p/${CMAKE_INSTALL_BINDIR} /p/${sdv_libexec_dest})
    set(SDV_LAUNCH_DATA "\$here/${sdv_to_data}")
    set(SDV_LAUNCH_GAME "\$here/${sdv_to_libexec}/sdvigayki")
endif()
configure_file(${PROJECT_SOURCE_DIR}/dist/sdvigayki.sh.in ${PROJECT_BINARY_DIR}/dist/sdvigayki @ONLY)
install(PROGRAMS ${PROJECT_BINARY_DIR}/dist/sdvigayki DESTINATION ${CMAKE_INSTALL_BINDIR})

# The desktop entry names the launcher by its absolute path, which is known only when
# installing (cmake --install --prefix chooses it then).
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
    set(sdv_exec "${CMAKE_INSTALL_BINDIR}/sdvigayki")
else()
    set(sdv_exec "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/sdvigayki")
endif()
install(CODE "
    set(SDV_APP_ID ${SDV_APP_ID})
    set(SDV_DESKTOP_EXEC \"\\\"${sdv_exec}\\\"\")
    configure_file(${PROJECT_SOURCE_DIR}/dist/sdvigayki.desktop.in
                   ${PROJECT_BINARY_DIR}/dist/${SDV_APP_ID}.desktop @ONLY)
")
install(FILES ${PROJECT_BINARY_DIR}/dist/${SDV_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${PROJECT_SOURCE_DIR}/dist/sdvigayki.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/dist/${SDV_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dist/${SDV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icons are drawn at build time from the 16 × 16 and 17 × 17 application icon.
set(sdv_icon_dir ${PROJECT_BINARY_DIR}/dist/icons)
set(sdv_icons)
foreach(size 16 32 48 64 128 256)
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

# Removes what the last `cmake --install` of this build put in place.
add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
            -P ${PROJECT_SOURCE_DIR}/dist/uninstall.cmake
    VERBATIM)

if(SDV_BUILD_TESTS)
    add_test(NAME install.DesktopTree
        COMMAND sh ${PROJECT_SOURCE_DIR}/dist/install_test.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
    # It installs into the build's own manifest for a while; nothing else may.
    set_tests_properties(install.DesktopTree PROPERTIES RUN_SERIAL TRUE)
endif()
