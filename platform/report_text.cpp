// The error report's full-stop rule and the start-up failure's text.
#include "platform/report_text.h"

namespace platform {

namespace {

// Upper-case hex, at least 8 digits.
std::string addressText(std::uintptr_t address)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), "0123456789ABCDEF"[address % 16]);
        address /= 16;
    } while (address != 0);
    if (digits.size() < 8)
        digits.insert(0, 8 - digits.size(), '0');
    return digits;
}

}  // namespace

std::string reportText(std::string_view message)
{
    // Every byte of a character beyond ASCII is above 0x7F, so the last byte decides.
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

std::string startupFailureText(const Exception& e, std::string_view module, std::uintptr_t address)
{
    return "Exception " + std::string(e.className()) + " in module " + std::string(module) + " at " +
           addressText(address) + ".\n" + reportText(e.what());
}

}  // namespace platform
