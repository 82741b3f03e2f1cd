#pragma once
// The engine UI column of the demo's frame (the overlay canvas of data/demo/ui/engine-graphics.txt)
// against its own golden picture, tests/Classes/golden/engine-ui/graphics.png.
#include "tests/Classes/GoldenImage.h"

// The graphics panel at the top of the column, x 900 ... 1131 and rows 85 ... 229 of the 1136 x 640 frame.
void ExpectDemoEngineGraphicsColumn(const golden::Image& shot);
