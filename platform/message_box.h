// The standard confirmation box.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/answers.h"

namespace platform {

// Modal; title "Confirm", question icon, buttons "&Yes" (default, Enter) and "&No"
// (Esc). Returns kAnswerYes (6), kAnswerNo (7), or kAnswerClosed (2) when closed by
// the title bar.
std::int32_t confirmYesNo(std::string_view text);  // UTF-8

}  // namespace platform
