// The answers of the confirmation box (confirmYesNo), which the game compares with.
#pragma once

#include <cstdint>

namespace platform {

constexpr std::int32_t kAnswerYes = 6;
constexpr std::int32_t kAnswerNo = 7;
constexpr std::int32_t kAnswerClosed = 2;  // closed by the title bar

}  // namespace platform
