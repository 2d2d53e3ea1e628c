// The texts of the error reports, the same on every system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/exception.h"

namespace platform {

// The error report's text: a full stop is added when the last character's code is
// above that of the full stop (so a Cyrillic letter takes one, a space or '!' does not).
std::string reportText(std::string_view message);  // UTF-8

// The start-up failure's text: "Exception <class> in module <module> at <address>."
// and, on the next line, the report text of the message.
std::string startupFailureText(const Exception& e, std::string_view module, std::uintptr_t address);

}  // namespace platform
