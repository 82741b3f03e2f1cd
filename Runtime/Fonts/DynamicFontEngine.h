#pragma once
// The font engine: one FreeType library on the engine allocator, rendering of one glyph at a
// pixel size and style, the search of installed fonts (the folder scan, SystemFontMap from
// family and style to file and face) and the order in which family names are tried.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Fonts/Font.h"
#include "Runtime/Maths/Rect.h"
#include "Runtime/Memory/STLAllocator.h"

struct FT_LibraryRec_;
typedef struct FT_LibraryRec_* FT_Library;

// What the application shell tells the font engine: the folders of the installed fonts and
// the platform's fallback family names, both null-terminated lists. Without a shell both are
// empty.
struct FontShellServices
{
    const char* const* (*getSystemFontFolders)() = nullptr;
    const char* const* (*getPlatformFallbackFontNames)() = nullptr;
};
FontShellServices& GetFontShellServices();

// Start-up and shut-down hooks of class Font.
void InitializeDynamicFontEngine();
void CleanupDynamicFontEngine();
// The engine's library, null before start-up or when FreeType could not start.
FT_Library GetDynamicFontLibrary();

namespace DynamicFontEngine
{
void Initialize();
void Cleanup();
}

unsigned GetLoadFlagsForRenderingMode(int mode);

// One rendered glyph: 8-bit coverage rows (pitch bytes apart) or nothing.
struct RenderedGlyph
{
    const uint8_t* bitmap = nullptr;
    int width = 0;
    int rows = 0;
    int pitch = 0;
    Rectf quad;
    float advance = 0.0f;
};

namespace DynamicFont
{
// The bitmap or null; out-values stay untouched when there is no glyph. The bitmap lives
// until the next call.
const uint8_t* RenderGlyph(Font& font, int code, int size, int style, RenderedGlyph& out);
// The matrix (16.16) the last RenderGlyph set: xx, xy, yx, yy.
void GetLastTransform(long matrix[4]);
}

// Installed fonts. The font-engine globals, the map and their contents are charged to "Font".
enum { kFontEngineMemoryLabel = 26 };
typedef std::pair<std::string, int> FontFaceKey;
typedef std::map<FontFaceKey, std::pair<std::string, int>, std::less<FontFaceKey>,
                 STLAllocator<std::pair<const FontFaceKey, std::pair<std::string, int>>>>
    SystemFontMapType;
typedef std::vector<std::string, STLAllocator<std::string>> FontEngineNameList;

const FontEngineNameList& GetFallbackFontNames();
void ScanSystemFontFiles(std::vector<std::string>& paths);
void ListSubfolders(const std::string& folder, std::vector<std::string>& folders);
// The folders the last scan visited.
const FontEngineNameList& GetSystemFontFolderList();
bool GetSystemFontFaceInfo(const std::string& path, std::string& familyName, std::string& styleName,
                           int32_t& styleFlags, int32_t& faceFlags, int32_t faceIndex, int32_t& faceCount);
void BuildSystemFontMap();
void FreeSystemFontMap();
// Null before the first lookup that needed it.
const SystemFontMapType* GetSystemFontMap();

FT_Face FindFaceForNameAndStyle(FontFaceCache& cache, const FontFaceKey& key,
                                std::span<const PPtr<Font>> fallbackFonts);
FT_Face FindFaceWithRegularFallback(FontFaceCache& cache, const FontFaceKey& key,
                                    std::span<const PPtr<Font>> fallbackFonts, uint32_t code);
FT_Face FindFaceForNames(FontFaceCache& cache, std::span<const std::string> names,
                         std::span<const PPtr<Font>> fallbackFonts, int style, uint32_t code);
