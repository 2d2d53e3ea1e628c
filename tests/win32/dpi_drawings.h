// What the DPI test program's start and its drawing comparison share.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace test {

// The DPI this run of the program was started at: 96 records the drawings, 192 compares.
extern UINT g_runDpi;
// The suite the run at 96 DPI is given alone.
inline constexpr char kDrawingsSuite[] = "Drawings";

}  // namespace test
