#pragma once
// The table of face names of the system font files of each iOS edition, asked before a font
// file is opened to learn its names. Its rows come from a row source chosen by edition: the
// engine's own rows of every edition, picked by the shell's version flags. Without the flags the
// table stays empty and every file is opened with FreeType.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct IOSFontFaceRecord
{
    const char* familyName = nullptr;
    const char* styleName = nullptr;
    int32_t styleFlags = 0;
    int32_t faceFlags = 0;
};

typedef std::map<int32_t, IOSFontFaceRecord> IOSFontFaceMap;
typedef std::map<std::string, IOSFontFaceMap> IOSFontFaceTableData;

namespace FontTable
{
void AddFace(IOSFontFaceTableData& table, const char* fileName, int32_t faceIndex, const char* familyName,
             const char* styleName, int32_t styleFlags, int32_t faceFlags);
}

// Editions E1..E7 by system version.
enum IOSFontEdition
{
    kIOSFontEditionBelow6 = 1,
    kIOSFontEdition6,
    kIOSFontEdition7,
    kIOSFontEdition8,
    kIOSFontEdition8_1,
    kIOSFontEdition8_2,
    kIOSFontEdition9,
};

// The engine's rows of an edition (nothing for an edition out of range).
void AddIOSFontEditionRows(int edition, IOSFontFaceTableData& table);

// The six version flags (at least 6.0, 7.0, 8.0, 8.1, 8.2, 9.0), which the shell gives, and the
// rows of an edition.
struct IOSFontTableSource
{
    void (*getVersionFlags)(bool flags[6]) = nullptr;
    void (*addEditionRows)(int edition, IOSFontFaceTableData& table) = &AddIOSFontEditionRows;
};
IOSFontTableSource& GetIOSFontTableSource();
int ChooseIOSFontEdition(const bool flags[6]);

namespace IOSFontFaceTable
{
void Create();
void Destroy();
bool Find(const std::string& fileBaseName, std::string& familyName, std::string& styleName, int32_t& styleFlags,
          int32_t& faceFlags, int32_t faceIndex, int32_t& faceCount, bool& faceFound);
// Rows now held (0 before the first Find).
size_t CountRows();
// The base names of the files the table knows, in order; fills the table as Find does.
void ListFiles(std::vector<std::string>& fileBaseNames);
}
