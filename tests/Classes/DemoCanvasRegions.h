#pragma once
// Checks of the demo's canvas UI on a demo run's frame and log (DemoCanvasRegionTests.cpp).
#include <string>

#include "tests/Classes/GoldenImage.h"

// The bottom-left panel of the 1136 x 640 frame: its colours, the mask's cut, the faded group,
// the nested canvas and the line of text.
void ExpectDemoCanvasRegion(const golden::Image& shot);
// The DemoCanvas script's line of what the managed canvas classes read back.
void ExpectDemoCanvasLogLine(const std::string& log);
