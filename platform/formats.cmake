# The file formats and the report texts, the same on every system: plain C++ that links
# nothing, so its tests and fuzz targets build and run wherever the compiler does.
# Included from platform/CMakeLists.txt.
add_library(platform_formats STATIC
    ${CMAKE_CURRENT_LIST_DIR}/bmp_reader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wav_decoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/report_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_lookup.cpp)
# The file-system calls: the standard library's, but on Windows the system's own, which
# keep the static executable small.
if(WIN32)
    target_sources(platform_formats PRIVATE ${CMAKE_CURRENT_LIST_DIR}/win32/file_system.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/win32/utf16.cpp)
    target_compile_definitions(platform_formats PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN)
else()
    target_sources(platform_formats PRIVATE ${CMAKE_CURRENT_LIST_DIR}/file_system.cpp)
endif()
target_include_directories(platform_formats PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_features(platform_formats PUBLIC cxx_std_20)
target_link_libraries(platform_formats PRIVATE sdv_warnings)

if(SDV_BUILD_TESTS)
    add_executable(platform_formats_tests
        ${CMAKE_CURRENT_LIST_DIR}/bmp_reader_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/wav_decoder_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/report_text_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/file_lookup_test.cpp)
    target_link_libraries(platform_formats_tests PRIVATE platform_formats sdv_warnings GTest::gtest_main)
    gtest_discover_tests(platform_formats_tests)
endif()
