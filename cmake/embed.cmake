# Writes OUTPUT, a C++ source that holds INPUT's bytes as the array assets::embedded::NAME
# and its length as NAME_size. Run as: cmake -DINPUT=… -DOUTPUT=… -DNAME=… -P embed.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${NAME}'s file by cmake/embed.cmake.\n"
    "#include <cstddef>\n"
    "namespace assets::embedded {\n"
    "extern const unsigned char ${NAME}[] = {\n${bytes}\n};\n"
    "extern const std::size_t ${NAME}_size = ${size};\n"
    "}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
