// The errors the platform raises; each carries the text the error report shows.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    // The class name the start-up failure prints.
    virtual const char* className() const noexcept { return "Exception"; }
};

#define SDV_PLATFORM_EXCEPTION(Name)                                             \
    class Name : public Exception {                                              \
    public:                                                                      \
        using Exception::Exception;                                              \
        const char* className() const noexcept override { return #Name; }        \
    }

SDV_PLATFORM_EXCEPTION(EFOpenError);      // "Cannot open file %s"
SDV_PLATFORM_EXCEPTION(EInvalidGraphic);  // "Bitmap image is not valid"
SDV_PLATFORM_EXCEPTION(EReadError);       // "Stream read error"
SDV_PLATFORM_EXCEPTION(EMCIDeviceError);  // the media player's errors

#undef SDV_PLATFORM_EXCEPTION

}  // namespace platform
