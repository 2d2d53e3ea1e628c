// The standard confirmation box.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Modal; title "Confirm", question icon, buttons "&Yes" (default, Enter) and "&No"
// (Esc). Returns 6 for Yes, 7 for No, and 2 when closed by the title bar.
std::int32_t confirmYesNo(std::string_view text);  // UTF-8

}  // namespace platform
