#pragma once
// Checks of the demo's screen text and texture on a demo run's frame and log (DemoTextRegionTests.cpp).
#include <string>

#include "tests/Classes/GoldenImage.h"

// The title and logo corners of the 1136 x 640 frame against their stored crops.
void ExpectDemoTextRegions(const golden::Image& shot);
// The DemoText script's "DemoText: N characters, M lines, size S" line.
void ExpectDemoTextLogLine(const std::string& log);
