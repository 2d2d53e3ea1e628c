// The game-level suite played in the page: skipped as a whole (exit code 77) where the
// browser build or chromium is missing, with the reason.
#include <gtest/gtest.h>

#include <iostream>

#include "tests/web/web_driver.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const std::string missing = test::WebDriver::unavailable();
    if (!missing.empty()) {
        std::cout << "Skipped: " << missing << "\n";
        return 77;
    }
    return RUN_ALL_TESTS();
}
