# What `cmake --install` does besides copying files; included by the install script, with
# the SDV_* settings of cmake/install.cmake set before it.
#
# The launcher, the uninstall command and the desktop entry name folders that are known
# only now (--prefix chooses the prefix when installing), so they are written here, straight
# into the prefix: the install writes nothing into the build folder but CMake's own list.
#
# A path is "final" as the installed programs see it, and "on disk" with DESTDIR in front.
# Folders are given relative to the prefix, or absolute.

function(sdv_final_path out folder)
    if(IS_ABSOLUTE "${folder}")
        set(path "${folder}")
    else()
        set(path "${CMAKE_INSTALL_PREFIX}/${folder}")
    endif()
    cmake_path(SET path NORMALIZE "${path}")
    string(REGEX REPLACE "(.)/+$" "\\1" path "${path}")
    set(${out} "${path}" PARENT_SCOPE)
endfunction()

# The prefix as a folder name, so that it can be cut off the front of a path.
function(sdv_prefix_slash out)
    sdv_final_path(prefix .)
    if(NOT prefix MATCHES "/$")
        string(APPEND prefix /)
    endif()
    set(${out} "${prefix}" PARENT_SCOPE)
endfunction()

# A final path relative to the prefix when it lies inside it, else as it is.
function(sdv_manifest_entry out path)
    sdv_prefix_slash(prefix)
    cmake_path(SET path NORMALIZE "${path}")
    string(FIND "${path}/" "${prefix}" at)
    if(at EQUAL 0)
        string(LENGTH "${prefix}" length)
        string(SUBSTRING "${path}/" ${length} -1 path)
        string(REGEX REPLACE "/$" "" path "${path}")
        if(path STREQUAL "")
            set(path .)
        endif()
    endif()
    set(${out} "${path}" PARENT_SCOPE)
endfunction()

# A path as it is written between double quotes in a shell script.
function(sdv_shell_quoted out path)
    string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" path "${path}")
    set(${out} "${path}" PARENT_SCOPE)
endfunction()

# How a script installed in from_folder names to_folder, between double quotes: relative
# to itself ($here) when both are inside the prefix, so that the tree can move, else by
# its final path.
function(sdv_path_from out from_folder to_folder)
    if(IS_ABSOLUTE "${from_folder}" OR IS_ABSOLUTE "${to_folder}")
        sdv_final_path(path "${to_folder}")
        sdv_shell_quoted(path "${path}")
    else()
        file(RELATIVE_PATH relative "/p/${from_folder}" "/p/${to_folder}")
        string(REGEX REPLACE "/$" "" relative "${relative}")
        if(relative STREQUAL "")
            set(path "\$here")
        else()
            set(path "\$here/${relative}")
        endif()
    endif()
    set(${out} "${path}" PARENT_SCOPE)
endfunction()

# Remembers the folders this install is about to create: each folder it installs into
# and its parents up to the first that already exists. The uninstall command removes them
# again once they are empty. In a staging tree (DESTDIR) what is missing says nothing
# about the system it is meant for, so there only the prefix and the folders in it count.
function(sdv_begin_install)
    set(created)
    sdv_prefix_slash(prefix)
    foreach(folder IN LISTS SDV_FOLDERS)
        sdv_final_path(path "${folder}")
        while(NOT IS_DIRECTORY "$ENV{DESTDIR}${path}")
            string(FIND "${path}/" "${prefix}" at)
            if(NOT "$ENV{DESTDIR}" STREQUAL "" AND NOT at EQUAL 0)
                break()
            endif()
            list(APPEND created "${path}")
            cmake_path(GET path PARENT_PATH parent)
            if(parent STREQUAL path)
                break()
            endif()
            set(path "${parent}")
        endwhile()
    endforeach()
    list(REMOVE_DUPLICATES created)
    set(SDV_CREATED_FOLDERS "${created}" PARENT_SCOPE)
endfunction()

# Writes template into folder as name, with the variables in scope; mode 755 or 644.
# Adds it to CMake's list of installed files, which the caller passes on.
function(sdv_install_generated template folder name mode)
    sdv_final_path(final "${folder}/${name}")
    set(file "$ENV{DESTDIR}${final}")
    set(permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    if(mode STREQUAL "755")
        list(APPEND permissions OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
    endif()
    message(STATUS "Installing: ${file}")
    configure_file("${template}" "${file}" @ONLY FILE_PERMISSIONS ${permissions})
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${file}")
    set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

# The folders in order for removal: the deepest first, so that each is empty by its turn.
function(sdv_deepest_first out)
    set(keyed)
    foreach(folder IN LISTS ARGN)
        string(LENGTH "${folder}" length)
        math(EXPR key "100000 + ${length}")
        list(APPEND keyed "${key} ${folder}")
    endforeach()
    list(SORT keyed ORDER DESCENDING)
    list(TRANSFORM keyed REPLACE "^[0-9]+ " "")
    set(${out} "${keyed}" PARENT_SCOPE)
endfunction()

# The list the uninstall command works from, kept in the prefix itself. An earlier install
# into the same prefix is merged in: its folders were made by it, and its files that this
# one did not replace are still there to remove.
function(sdv_write_manifest)
    sdv_final_path(manifest "${SDV_MANIFEST}")
    set(manifest_on_disk "$ENV{DESTDIR}${manifest}")
    string(LENGTH "$ENV{DESTDIR}" destdir_length)

    set(files)
    foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES manifest_on_disk)
        string(SUBSTRING "${file}" ${destdir_length} -1 final)
        sdv_manifest_entry(entry "${final}")
        list(APPEND files "${entry}")
    endforeach()
    set(folders ${SDV_CREATED_FOLDERS})

    if(EXISTS "${manifest_on_disk}")
        file(STRINGS "${manifest_on_disk}" earlier ENCODING UTF-8)
        sdv_final_path(prefix .)
        foreach(line IN LISTS earlier)
            if(line MATCHES "^file (.+)$")
                set(entry "${CMAKE_MATCH_1}")
                if(IS_ABSOLUTE "${entry}")
                    set(on_disk "$ENV{DESTDIR}${entry}")
                else()
                    set(on_disk "$ENV{DESTDIR}${prefix}/${entry}")
                endif()
                if(EXISTS "${on_disk}" OR IS_SYMLINK "${on_disk}")
                    list(APPEND files "${entry}")
                endif()
            elseif(line MATCHES "^folder (.+)$")
                sdv_final_path(folder "${CMAKE_MATCH_1}")
                list(APPEND folders "${folder}")
            endif()
        endforeach()
    endif()
    list(REMOVE_DUPLICATES files)
    list(SORT files)
    list(REMOVE_DUPLICATES folders)
    sdv_deepest_first(folders ${folders})

    set(text "# What `cmake --install` put into this prefix; ${SDV_UNINSTALL_NAME} removes it.\n")
    string(APPEND text "# Paths are relative to the prefix; the folders are those the install created.\n")
    foreach(entry IN LISTS files)
        string(APPEND text "file ${entry}\n")
    endforeach()
    foreach(folder IN LISTS folders)
        sdv_manifest_entry(entry "${folder}")
        string(APPEND text "folder ${entry}\n")
    endforeach()
    message(STATUS "Installing: ${manifest_on_disk}")
    file(WRITE "${manifest_on_disk}" "${text}")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${manifest_on_disk}")
    set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

function(sdv_finish_install)
    # bin/sdvigayki: the launcher.
    sdv_path_from(SDV_LAUNCH_DATA "${SDV_BINDIR}" "${SDV_DATADIR}")
    sdv_path_from(SDV_LAUNCH_GAME "${SDV_BINDIR}" "${SDV_GAMEDIR}/sdvigayki")
    sdv_path_from(SDV_LAUNCH_NOTICE "${SDV_BINDIR}" "${SDV_GAMEDIR}/sdvigayki-notice")
    sdv_install_generated("${SDV_SOURCE_DIR}/dist/sdvigayki.sh.in" "${SDV_BINDIR}" sdvigayki 755)

    # The desktop entry starts the launcher by its final path: ~/.local/bin need not be on PATH.
    sdv_final_path(exec "${SDV_BINDIR}/sdvigayki")
    # A path of other characters is quoted, as the desktop entry's rules for Exec say: ", `, $
    # and \ escaped inside the quotes, then every \ doubled as in any string value; % is %%.
    string(REPLACE "%" "%%" exec "${exec}")
    if(NOT exec MATCHES "^[A-Za-z0-9_/.+,=@:%-]+$")
        string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" exec "${exec}")
        string(REPLACE "\\" "\\\\" exec "${exec}")
        set(exec "\"${exec}\"")
    endif()
    set(SDV_DESKTOP_EXEC "${exec}")
    sdv_install_generated("${SDV_SOURCE_DIR}/dist/sdvigayki.desktop.in" "${SDV_APPLICATIONSDIR}"
                          "${SDV_APP_ID}.desktop" 644)

    if(SDV_UNINSTALL)
        sdv_path_from(SDV_UNINSTALL_PREFIX "${SDV_BINDIR}" .)
        sdv_path_from(SDV_UNINSTALL_MANIFEST "${SDV_BINDIR}" "${SDV_MANIFEST}")
        sdv_final_path(self "${SDV_BINDIR}/${SDV_UNINSTALL_NAME}")
        sdv_shell_quoted(SDV_UNINSTALL_SELF "${self}")
        sdv_install_generated("${SDV_SOURCE_DIR}/dist/sdvigayki-uninstall.sh.in" "${SDV_BINDIR}"
                              "${SDV_UNINSTALL_NAME}" 755)
        sdv_write_manifest()
    endif()

    # CMake writes its own list into the build folder next. One left by an install under
    # another user (sudo) cannot be written over, but can be removed.
    file(REMOVE "${SDV_BINARY_DIR}/install_manifest.txt")
    set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()
