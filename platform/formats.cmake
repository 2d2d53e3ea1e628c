# The file formats every back end reads, in plain C++: BMP pictures, WAV sounds,
# and the texts of the error reports.
add_library(platform_formats STATIC
    ${CMAKE_CURRENT_LIST_DIR}/bmp_reader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wav_decoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/report_text.cpp)
target_include_directories(platform_formats PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_features(platform_formats PUBLIC cxx_std_20)
target_link_libraries(platform_formats PRIVATE sdv_warnings)
