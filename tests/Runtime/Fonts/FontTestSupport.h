#pragma once
// The font tests' world: the object system with the texture and font classes (their start-up
// hook starts FreeType), fixture fonts made once per process by Debian's fontTools, and dynamic
// fonts over those files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Fonts/DynamicFontEngine.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/TestTempDir.h"

namespace font_test
{
inline void StartFontClasses()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    StartClassSystemForTests([] {
        RegisterTextureClasses();
        RegisterFontClass();
    });
}

// The folder with the fixture fonts (box/, fonts/...); empty with a test failure when they
// cannot be made.
inline const std::string& FixtureFolder()
{
    static TestTempDir folder("movra-font-fixtures");
    static std::string made;
    static bool tried = false;
    if (!tried)
    {
        tried = true;
        const std::string command = std::string(MOVRA_FONTS_PYTHON3) + " " + MOVRA_SOURCE_DIR +
                                    "/tests/Runtime/Fonts/MakeFixtureFonts.py " + folder.String();
        if (std::system(command.c_str()) == 0)
            made = folder.String();
    }
    if (made.empty())
        ADD_FAILURE() << "the fixture fonts need Debian's python3-fonttools (" << MOVRA_FONTS_PYTHON3 << ")";
    return made;
}

inline std::vector<std::string> NamesOf(Font& font)
{
    return std::vector<std::string>(font.GetFontNames().begin(), font.GetFontNames().end());
}

inline std::vector<char> ReadFontFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Empties the engine's installed-font state and points it at the folders given.
inline void UseFontFolders(const std::vector<std::string>& folders, const std::vector<std::string>& fallbackNames = {})
{
    static std::vector<std::string> s_Folders;
    static std::vector<const char*> s_FolderList;
    static std::vector<std::string> s_Names;
    static std::vector<const char*> s_NameList;
    s_Folders = folders;
    s_Names = fallbackNames;
    s_FolderList.clear();
    for (const std::string& folder : s_Folders)
        s_FolderList.push_back(folder.c_str());
    s_FolderList.push_back(nullptr);
    s_NameList.clear();
    for (const std::string& name : s_Names)
        s_NameList.push_back(name.c_str());
    s_NameList.push_back(nullptr);
    GetFontShellServices().getSystemFontFolders = [] { return static_cast<const char* const*>(s_FolderList.data()); };
    GetFontShellServices().getPlatformFallbackFontNames = [] {
        return static_cast<const char* const*>(s_NameList.data());
    };
    FreeSystemFontMap();
    DynamicFontEngine::Cleanup();
    DynamicFontEngine::Initialize();
}

// A dynamic font over a font file (or over the bytes given), with its own Alpha8 texture,
// loaded as from a file; destroyed with the holder.
struct DynamicFontHolder
{
    Font* font = nullptr;
    Texture2D* texture = nullptr;

    DynamicFontHolder(const std::vector<char>& data, int size, const std::vector<std::string>& names = {"Box Test"},
                      int padding = 0)
    {
        StartFontClasses();
        font = static_cast<Font*>(ProduceObject(Font::kClassId, 0, 40, kCreateObjectDefault));
        texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
        font->SetDefaultValues();
        font->SetConvertCase(-2);
        font->SetFontSize(size);
        font->SetCharacterPadding(padding);
        font->GetFontData().assign(data.begin(), data.end());
        font->GetFontNames().assign(names.begin(), names.end());
        font->GetTexturePPtr() = PPtr<Texture>(texture);
        font->OnAfterLoad(1);
    }
    ~DynamicFontHolder()
    {
        DestroyObjectNoChecks(font);
        DestroyObjectNoChecks(texture);
    }
    Font* operator->() const { return font; }
};

// The font cache's next frame: one frame of the player loop, without rendering.
inline void NextFrame()
{
    PlayerLoop(true, false, nullptr);
}

inline std::string BoxFontPath()
{
    return FixtureFolder() + "/box/BoxTest.ttf";
}

inline std::u16string U16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}
}
