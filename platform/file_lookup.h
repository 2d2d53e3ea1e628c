// Finds a file by the name the game asks for, in whatever letter case it was saved.
#pragma once

#include <string>

namespace platform {

// name (UTF-8) as written when it exists; else the first entry, in byte order, of the
// same folder that is not a folder and whose name equals name's last part when ASCII and
// Cyrillic letters are compared without case ("custom1.BMP", "Click.WAV"); else name as
// written, so that the caller's error names the file as it asked for it. A bare name is
// looked up in the current directory; the folder part is taken as written.
std::string findFile(const std::string& name);

}  // namespace platform
