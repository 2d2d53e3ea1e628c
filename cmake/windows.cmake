# What makes an executable the Windows game: its icon and version resource, and the GUI
# subsystem.   sdv_windows_executable(target)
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

function(sdv_windows_executable target)
    target_sources(${target} PRIVATE ${SDV_RC_FILE})
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
endfunction()
