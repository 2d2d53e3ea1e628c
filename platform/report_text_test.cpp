// The error report's full-stop rule and the start-up failure's text.
#include "platform/report_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using platform::reportText;

// The boundary is the code of '.', 0x2E: '/' at 0x2F is the first to gain a stop, '-' at 0x2D the
// last to go without. So "Really?" gains one though it already ends a sentence, and the empty text
// has no last byte to test.
TEST(ErrorReport, FullStopOnlyAfterCharactersAboveFullStop)
{
    struct Case {
        const char* message;
        const char* shown;
    };
    const Case cases[] = {
        {"Cannot open file car7.bmp", "Cannot open file car7.bmp."},
        {"Stream read error", "Stream read error."},
        {"Ошибка чтения", "Ошибка чтения."},  // a Cyrillic letter's code is above '.'
        {"Track 5", "Track 5."},
        {"Really?", "Really?."},
        {"a/", "a/."},
        {"Done.", "Done."},
        {"Stop!", "Stop!"},
        {"a, b,", "a, b,"},
        {"(none)", "(none)"},
        {"ends in a space ", "ends in a space "},
        {"dash -", "dash -"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(reportText(c.message), c.shown);
    }
}

TEST(StartupFailure, ClassModuleAddressThenTheReportText)
{
    struct Case {
        std::uintptr_t address;
        const char* shown;
    };
    // Six digits gain two leading zeros, zero still yields one digit before the padding to eight,
    // and eight digits stay as they are.
    const Case cases[] = {
        {0x4a2f1c, "004A2F1C"},
        {0, "00000000"},
        {0xdeadbeef, "DEADBEEF"},
    };
    // The message ends in a letter, so the stop closing the expected text comes from reportText.
    const platform::EFOpenError error("Cannot open file classall.bmp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(platform::startupFailureText(error, "sdvigayki.exe", c.address),
                  std::string("Exception EFOpenError in module sdvigayki.exe at ") + c.shown +
                      ".\nCannot open file classall.bmp.");
    }
    // Twelve digits show that eight is a minimum, not a cut. Outside a template the skipped branch
    // is still compiled, so the cast keeps the constant valid where uintptr_t is 32 bits wide.
    if constexpr (sizeof(std::uintptr_t) == 8) {
        const platform::EMCIDeviceError sound("Stop!");
        EXPECT_EQ(platform::startupFailureText(sound, "sdvigayki", static_cast<std::uintptr_t>(0x7ff6a1b2c3d4)),
                  "Exception EMCIDeviceError in module sdvigayki at 7FF6A1B2C3D4.\nStop!");
    }
}

}  // namespace
