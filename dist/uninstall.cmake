# Removes what `cmake --install` put in place, as listed in its install manifest:
#   cmake -DMANIFEST=build/install_manifest.txt -P dist/uninstall.cmake
# The game's own folders go too when nothing else is left in them; a custom picture set
# the player made there stays, and so does its folder.
if(NOT MANIFEST)
    set(MANIFEST ${CMAKE_CURRENT_LIST_DIR}/../build/install_manifest.txt)
endif()
if(NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "No install manifest at ${MANIFEST}: install first, or give -DMANIFEST=<build>/install_manifest.txt")
endif()

file(STRINGS "${MANIFEST}" installed)
set(own_folders)
foreach(file IN LISTS installed)
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
        message(STATUS "Removing ${file}")
        file(REMOVE "${file}")
    endif()
    get_filename_component(folder "${file}" DIRECTORY)
    get_filename_component(name "${folder}" NAME)
    if(name STREQUAL "sdvigayki")
        list(APPEND own_folders "${folder}")
    endif()
endforeach()

list(REMOVE_DUPLICATES own_folders)
foreach(folder IN LISTS own_folders)
    file(GLOB left "${folder}/*")
    if(left)
        message(STATUS "Keeping ${folder}: it holds files of your own")
    elseif(IS_DIRECTORY "${folder}")
        file(REMOVE_RECURSE "${folder}")
    endif()
endforeach()
