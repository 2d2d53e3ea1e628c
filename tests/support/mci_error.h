// For the tests: the multimedia error an action throws, as text to compare.
#pragma once

#include <functional>
#include <string>

#include "platform/exception.h"

namespace test {

// The message of the EMCIDeviceError `action` throws; "(no error)" when it throws none.
inline std::string errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const platform::EMCIDeviceError& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace test
