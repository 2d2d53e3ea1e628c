# The browser build, configured with emcmake (scripts/bootstrap.sh web). Every target, GoogleTest too, is
# compiled for size and with C++ exceptions, which the platform layer throws.
add_compile_options(-Os -fexceptions -flto)
add_link_options(-fexceptions -flto)

# The data files the page preloads into its file system, where the game reads them by name.
set(SDV_WEB_DATA classall.bmp click.wav success.wav)
foreach(prefix car reef)
    foreach(k RANGE 1 15)
        list(APPEND SDV_WEB_DATA ${prefix}${k}.bmp)
    endforeach()
    list(APPEND SDV_WEB_DATA ${prefix}all.bmp)
endforeach()

set(SDV_SITE_DIR ${PROJECT_BINARY_DIR}/site)

# What the page's script calls in the program: the event entry, the custom set's steps and
# the memory they are handed in. A test build of the page adds its hooks to these.
set(SDV_WEB_EXPORTS _main,_sdv_fire,_sdv_custom_begin,_sdv_custom_rows,_sdv_custom_cancel,_sdv_custom_finish,_sdv_custom_text,_malloc,_free)

# The page's classic face: web fonts drawn from the bitmap strikes of fonts-wine's
# MS Sans Serif, one square per pixel (generators/make_webfont.py).
set(SDV_CLASSIC_SANS /usr/share/wine/fonts/ms_sans_serif.ttf CACHE FILEPATH "The bitmap face the page's web fonts are made from")
# Debian's python3, which has fonttools (python3-fonttools).
find_program(SDV_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT SDV_SYSTEM_PYTHON)
    find_program(SDV_SYSTEM_PYTHON python3 REQUIRED)
endif()

# The game as sdvigayki.js and .wasm in the site folder, beside the page written here
# (emscripten's own page is not used), the data package and the fonts.
function(sdv_web_site target)
    # The page's script is ES modules, page.js and those in page/, copied as they are;
    # index.html names each with a modulepreload, so the browser asks for all of them at
    # once instead of one import after another (tests/web/offline_test.mjs keeps that list whole).
    file(GLOB page_modules RELATIVE ${PROJECT_SOURCE_DIR}/platform/web/site CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/platform/web/site/page/*.js)
    set(site_sources index.html style.css boot.js manifest.webmanifest page.js ${page_modules})
    set(preload)
    set(data_paths)
    foreach(file IN LISTS SDV_WEB_DATA)
        list(APPEND preload "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/data/${file}@/${file}")
        list(APPEND data_paths ${PROJECT_SOURCE_DIR}/data/${file})
    endforeach()
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SDV_SITE_DIR} SUFFIX ".js"
                          LINK_DEPENDS "${data_paths}")
    target_link_options(${target} PRIVATE
        -Os
        -sASYNCIFY
        -sASYNCIFY_STACK_SIZE=16384
        -sMALLOC=emmalloc
        -sALLOW_MEMORY_GROWTH
        -sENVIRONMENT=web
        -sEXPORTED_FUNCTIONS=${SDV_WEB_EXPORTS}
        -sEXPORTED_RUNTIME_METHODS=ccall,FS,addRunDependency,removeRunDependency
        -sEXIT_RUNTIME=0
        -sINVOKE_RUN=1
        ${preload})

    set(copied)
    foreach(file IN LISTS site_sources)
        add_custom_command(OUTPUT ${SDV_SITE_DIR}/${file}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/platform/web/site/${file} ${SDV_SITE_DIR}/${file}
            DEPENDS ${PROJECT_SOURCE_DIR}/platform/web/site/${file}
            VERBATIM)
        list(APPEND copied ${SDV_SITE_DIR}/${file})
    endforeach()
    add_custom_command(OUTPUT ${SDV_SITE_DIR}/classic.css
        COMMAND ${SDV_SYSTEM_PYTHON} ${PROJECT_SOURCE_DIR}/generators/make_webfont.py ${SDV_CLASSIC_SANS} ${SDV_SITE_DIR}
        DEPENDS ${PROJECT_SOURCE_DIR}/generators/make_webfont.py
        COMMENT "Making the page's web fonts from the bitmap strikes"
        VERBATIM)
    list(APPEND copied ${SDV_SITE_DIR}/classic.css)
    # The web app's icons, the 16-pixel icon image enlarged pixel for pixel.
    set(icons ${SDV_SITE_DIR}/icon-192.png ${SDV_SITE_DIR}/icon-512.png)
    add_custom_command(OUTPUT ${icons}
        COMMAND ${SDV_SYSTEM_PYTHON} ${PROJECT_SOURCE_DIR}/generators/make_web_icons.py
                ${PROJECT_SOURCE_DIR}/assets/icon16.bmp ${PROJECT_SOURCE_DIR}/assets/icon16_mask.bmp ${SDV_SITE_DIR}
        DEPENDS ${PROJECT_SOURCE_DIR}/generators/make_web_icons.py ${PROJECT_SOURCE_DIR}/assets/icon16.bmp
                ${PROJECT_SOURCE_DIR}/assets/icon16_mask.bmp
        COMMENT "Drawing the web app's icons"
        VERBATIM)
    list(APPEND copied ${icons})
    add_custom_target(${target}_site ALL DEPENDS ${copied})
    add_dependencies(${target} ${target}_site)

    # The service worker last, over every other file of the site: its cache is named by
    # their content. Written again whenever one of them changes, the program among them.
    set(site_files ${copied} $<TARGET_FILE:${target}> ${SDV_SITE_DIR}/${target}.wasm ${SDV_SITE_DIR}/${target}.data)
    add_custom_command(OUTPUT ${SDV_SITE_DIR}/sw.js
        COMMAND ${SDV_SYSTEM_PYTHON} ${PROJECT_SOURCE_DIR}/generators/make_service_worker.py
                ${PROJECT_SOURCE_DIR}/platform/web/site/sw.js ${SDV_SITE_DIR}
        DEPENDS ${PROJECT_SOURCE_DIR}/generators/make_service_worker.py ${PROJECT_SOURCE_DIR}/platform/web/site/sw.js
                ${target} ${site_files}
        COMMENT "Writing the service worker over the site's files"
        VERBATIM)
    add_custom_target(${target}_service_worker ALL DEPENDS ${SDV_SITE_DIR}/sw.js)

    if(SDV_BUILD_TESTS)
        add_test(NAME web.SiteSize COMMAND ${PROJECT_SOURCE_DIR}/platform/web/site_size_test.sh ${SDV_SITE_DIR})
    endif()
endfunction()

# Clang's -Wconversion also warns of every change of signedness, which GCC's leaves to
# -Wsign-conversion, and here size_t is 32 bits: the desktop builds' warnings are kept.
target_compile_options(sdv_warnings INTERFACE -Wno-sign-conversion -Wno-shorten-64-to-32)
