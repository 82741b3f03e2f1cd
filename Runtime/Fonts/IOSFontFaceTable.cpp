// The iOS system font table: filled once, on its first lookup, with the rows of the edition
// the running system's version selects.
#include "Runtime/Fonts/IOSFontFaceTable.h"

#include "Runtime/Fonts/DynamicFontEngine.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
IOSFontFaceTableData* g_IOSFontTable = nullptr;

// An empty table is the only sign that the rows are still to come. While the source lacks a
// callback the table stays empty and the next lookup tries again; once it holds rows, the edition
// stays fixed until Destroy and Create.
void FillIOSFontTable(IOSFontFaceTableData& table)
{
    if (!table.empty())
        return;
    const IOSFontTableSource& source = GetIOSFontTableSource();
    if (source.getVersionFlags == nullptr || source.addEditionRows == nullptr)
        return;
    bool flags[6] = {};
    source.getVersionFlags(flags);
    source.addEditionRows(ChooseIOSFontEdition(flags), table);
}
}

void FontTable::AddFace(IOSFontFaceTableData& table, const char* fileName, int32_t faceIndex, const char* familyName,
                        const char* styleName, int32_t styleFlags, int32_t faceFlags)
{
    // Adding the same file and face twice keeps the later row. The record stores the two name
    // pointers as given, so the strings must outlive the table.
    IOSFontFaceRecord& record = table[fileName][faceIndex];
    record.familyName = familyName;
    record.styleName = styleName;
    record.styleFlags = styleFlags;
    record.faceFlags = faceFlags;
}

IOSFontTableSource& GetIOSFontTableSource()
{
    static IOSFontTableSource source;
    return source;
}

int ChooseIOSFontEdition(const bool flags[6])
{
    // The first flag that is not set decides, and later ones are ignored: with only the first two
    // set, i stops at 2 and 1 + 2 gives kIOSFontEdition7.
    for (int i = 0; i < 6; ++i)
        if (!flags[i])
            return kIOSFontEditionBelow6 + i;
    return kIOSFontEdition9;
}

void IOSFontFaceTable::Create()
{
    if (g_IOSFontTable == nullptr)
        g_IOSFontTable = NewWithLabel<IOSFontFaceTableData>(kFontEngineMemoryLabel, __FILE__, __LINE__);
}

void IOSFontFaceTable::Destroy()
{
    DeleteWithLabel(g_IOSFontTable, kFontEngineMemoryLabel);
    g_IOSFontTable = nullptr;
}

// False means the file is unknown and leaves the outputs untouched. True with faceFound false
// means the file is known but lacks that face; only faceCount is then set beside it.
bool IOSFontFaceTable::Find(const std::string& fileBaseName, std::string& familyName, std::string& styleName,
                            int32_t& styleFlags, int32_t& faceFlags, int32_t faceIndex, int32_t& faceCount,
                            bool& faceFound)
{
    if (g_IOSFontTable == nullptr)
        return false;
    FillIOSFontTable(*g_IOSFontTable);
    auto file = g_IOSFontTable->find(fileBaseName);
    if (file == g_IOSFontTable->end() || file->second.empty())
        return false;
    // Counts up to the highest index, not the number of rows: faces 0 and 2 give 3, so a caller
    // looping over indices still reaches face 2.
    faceCount = file->second.rbegin()->first + 1;
    auto face = file->second.find(faceIndex);
    if (face == file->second.end())
    {
        faceFound = false;
        return true;
    }
    // A std::string must not be assigned a null pointer, so a missing name becomes empty.
    familyName = face->second.familyName != nullptr ? face->second.familyName : "";
    styleName = face->second.styleName != nullptr ? face->second.styleName : "";
    styleFlags = face->second.styleFlags;
    faceFlags = face->second.faceFlags;
    faceFound = true;
    return true;
}

size_t IOSFontFaceTable::CountRows()
{
    size_t rows = 0;
    if (g_IOSFontTable != nullptr)
        for (const auto& file : *g_IOSFontTable)
            rows += file.second.size();
    return rows;
}

void IOSFontFaceTable::ListFiles(std::vector<std::string>& fileBaseNames)
{
    fileBaseNames.clear();
    if (g_IOSFontTable == nullptr)
        return;
    FillIOSFontTable(*g_IOSFontTable);
    for (const auto& file : *g_IOSFontTable)
        if (!file.second.empty())
            fileBaseNames.push_back(file.first);
}
