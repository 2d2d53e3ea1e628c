# Packs the staged game into the zip, every entry dated by the build's source date:
# SOURCE_DATE_EPOCH when it is set, else the date of the last commit, so that the same
# sources give the same archive.
#   cmake -DZIP=... -DSTAGE=... -DSOURCE_DIR=... -DENTRIES=a;b;... -P zip.cmake
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                        WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE epoch
                        OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
        if(NOT failed AND epoch MATCHES "^[0-9]+$")
            set(ENV{SOURCE_DATE_EPOCH} ${epoch})
        endif()
    endif()
endif()
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    message(FATAL_ERROR "zip.cmake: no SOURCE_DATE_EPOCH and no commit to date the archive by")
endif()
# string(TIMESTAMP) reads SOURCE_DATE_EPOCH. A zip entry holds local time without a zone:
# the archive is written in UTC, so the date is the same wherever it is built.
string(TIMESTAMP date "%Y-%m-%d %H:%M:%S" UTC)
set(ENV{TZ} UTC)
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip "--mtime=${date} UTC" -- ${ENTRIES}
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "zip.cmake: packing ${ZIP} failed")
endif()
