#pragma once
// The super-size part of the screenshot services: every camera renders the frame once per
// tile with its projection shifted by the tile's sub-pixel offset, textures sampled sharper
// meanwhile, and all of it put back afterwards.
struct ScreenshotServices;

// Fills the three super-size members of `services` (the others stay as they are).
void FillSuperSizeScreenshotServices(ScreenshotServices& services);
