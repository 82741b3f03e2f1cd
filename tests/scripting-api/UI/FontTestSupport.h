// Fixture fonts for the text tests, made natively ('a' to 'z' 5 pixels wide, a space of 3, line
// spacing 12) and seen through their managed wrappers. The engine's font header stays in the
// source, away from the tests that name the managed vertex type.
#pragma once

namespace MovraEngine
{
struct Font;
}

namespace UITests
{
// A static font of that size; dynamic=true marks it dynamic without a face (for the paths that
// only ask whether it is).
MovraEngine::Font* MakeFixtureFont(int size, bool dynamic);
// Destroys every fixture font made so far.
void DestroyFixtureFonts();
// Adds the font class to the engine's registrations (before the run time starts).
void RegisterFixtureFontClass();
} // namespace UITests
