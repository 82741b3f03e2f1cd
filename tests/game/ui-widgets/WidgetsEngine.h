#pragma once
// The engine, the managed run time ("Game.dll" with the widgets) and an OpenGL ES 3.0 device
// on Mesa, started once per process for the widget suites and benchmarks; shaders parsed
// from the demo's Prismel texts and registered by name.
#include <string>

#include "scripting-api/MovraEngine/Rendering/Material.h"

namespace WidgetTests
{
// False with the reason when a part cannot start.
bool StartWidgetsEngine(std::string& error);
// A file of data/demo/shaders.
std::string ShaderFileText(const char* file);
// Parses the text and registers the shader under its name (Shader.Find finds it); the
// managed handle of the new shader, null when the text names none.
MovraEngine::Shader* RegisterShaderText(const std::string& text);
} // namespace WidgetTests
