# What makes an executable the Windows game: its icon, version resource and manifest, and
# the GUI subsystem.   sdv_windows_executable(target)
enable_language(RC)

# The company is the maker the logo names, so the two cannot drift apart.
file(STRINGS ${PROJECT_SOURCE_DIR}/assets/settings.h sdv_maker_line ENCODING UTF-8 REGEX "makerName\\[\\] = ")
string(REGEX REPLACE ".*= \"([^\"]*)\".*" "\\1" SDV_COMPANY "${sdv_maker_line}")
if(SDV_COMPANY STREQUAL "" OR SDV_COMPANY STREQUAL sdv_maker_line)
    message(FATAL_ERROR "assets/settings.h names no makerName")
endif()

# 1.01 is 1,1,0,0 to the version resource's four numbers.
math(EXPR sdv_minor "${PROJECT_VERSION_MINOR}")
set(SDV_RC_VERSION "${PROJECT_VERSION_MAJOR},${sdv_minor},0,0")
set(SDV_ICON_FILE ${PROJECT_SOURCE_DIR}/assets/sdvigayki.ico)
set(SDV_RC_FILE ${PROJECT_BINARY_DIR}/assets/sdvigayki.rc)
configure_file(${PROJECT_SOURCE_DIR}/assets/sdvigayki.rc.in ${SDV_RC_FILE} @ONLY)
set_source_files_properties(${SDV_RC_FILE} PROPERTIES OBJECT_DEPENDS ${SDV_ICON_FILE})

# The manifest alone, for the window tests, which must see the DPI as the game does.
set(SDV_MANIFEST_FILE ${PROJECT_SOURCE_DIR}/assets/sdvigayki.manifest)
set(SDV_MANIFEST_RC_FILE ${PROJECT_BINARY_DIR}/assets/manifest.rc)
configure_file(${PROJECT_SOURCE_DIR}/assets/manifest.rc.in ${SDV_MANIFEST_RC_FILE} @ONLY)
set_source_files_properties(${SDV_MANIFEST_RC_FILE} PROPERTIES OBJECT_DEPENDS ${SDV_MANIFEST_FILE})
function(sdv_dpi_aware target)
    target_sources(${target} PRIVATE ${SDV_MANIFEST_RC_FILE})
endfunction()

function(sdv_windows_executable target)
    target_sources(${target} PRIVATE ${SDV_RC_FILE} ${SDV_MANIFEST_RC_FILE})
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
endfunction()

# The classic face with Cyrillic, which the game loads from its own folder (Debian's
# fonts-wine: Wine's raster "MS Sans Serif" for code page 1251, LGPL). Without it the
# game runs in the system's stand-in for the face.
find_file(SDV_CLASSIC_FACE sserifer.fon PATHS /usr/share/wine/fonts NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
          DOC "The raster MS Sans Serif face with Cyrillic (fonts-wine's sserifer.fon)")
if(NOT SDV_CLASSIC_FACE)
    message(WARNING "sserifer.fon not found (Debian package fonts-wine): the Windows build runs without its face")
endif()

# Puts the face beside the target's program, where the program looks for it.
function(sdv_classic_face target)
    if(SDV_CLASSIC_FACE)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${SDV_CLASSIC_FACE} $<TARGET_FILE_DIR:${target}>/sserifer.fon
            VERBATIM)
    endif()
endfunction()

# The load configuration that makes the system take the DLLs a program imports, and
# theirs, from its own folder only (platform/win32/system_dlls_only.cpp), with the post-link
# step that names it in the program's header, which this linker leaves empty.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
function(sdv_system_dlls_only target)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/platform/win32/system_dlls_only.cpp)
    target_link_options(${target} PRIVATE "-Wl,-Map=${CMAKE_CURRENT_BINARY_DIR}/${target}.map")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/pe_load_config.py
                $<TARGET_FILE:${target}> ${CMAKE_CURRENT_BINARY_DIR}/${target}.map
        VERBATIM)
endfunction()
