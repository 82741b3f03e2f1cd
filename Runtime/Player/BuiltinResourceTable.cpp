/*
 * Turns a fixed list of asset rows into a sorted lookup table from (name, class) to instance
 * identifier, and resolves those identifiers to objects on request. One heap-allocated table is
 * shared through g_Table; the startup callbacks and the accessor both create it, whichever comes
 * first. Populate has to run after the classes are registered, because rows carry class names that
 * it turns into class IDs. Until then, and again after Clear, lookups find nothing. Both public
 * lookups go through Find, a binary search that relies on the order Populate leaves behind.
 */
#include "Runtime/Player/BuiltinResourceTable.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/StartupCallbacks.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/PlayerPersistence.h"
#include "base/Logging.h"

const char* const BuiltinResourceTable::kResourceFilePath = "Library/movra default resources";

namespace
{
BuiltinResourceTable* g_Table = nullptr;

// Does nothing when a table exists, so the startup callback and GetBuiltinResourceTable can call
// it in either order without replacing a filled table.
void CreateBuiltinResourceTable()
{
    if (g_Table == nullptr)
        g_Table = new BuiltinResourceTable();
}

void DestroyBuiltinResourceTable()
{
    delete g_Table;
    // Resetting the pointer lets a later GetBuiltinResourceTable build a new table, which is empty
    // until Populate runs on it.
    g_Table = nullptr;
}

// Initialising this variable performs the registration before main; its own address is passed
// along, which is valid even though its value is not set yet.
void* s_TableCallbacks =
    RegisterStartupCallbacks(&s_TableCallbacks, CreateBuiltinResourceTable, DestroyBuiltinResourceTable, 10);

// The class breaks ties because names repeat: "BuiltinFont.ttf" is listed as Material, Font and
// Texture2D, and only the class ID tells the three entries apart.
bool EntryLess(const BuiltinResourceTable::Entry& a, const BuiltinResourceTable::Entry& b)
{
    const int order = strcmp(a.name, b.name);
    return order != 0 ? order < 0 : a.classID < b.classID;
}

std::vector<BuiltinResourceRow> MakeRows()
{
    // The order here is free for lookups, since Populate sorts its own copy; 10001 standing before
    // 9000 does no harm. What matters is the pairing of local identifier and name.
    std::vector<BuiltinResourceRow> rows = {
        {17, "Internal-ErrorShader.shader", "Shader"},
        {60, "Shadow-ScreenBlur.shader", "Shader"},
        {61, "Camera-DepthTexture.shader", "Shader"},
        {62, "Camera-DepthNormalTexture.shader", "Shader"},
        {63, "Internal-PrePassLighting.shader", "Shader"},
        {64, "Internal-PrePassCollectShadows.shader", "Shader"},
        {65, "Internal-CombineDepthNormals.shader", "Shader"},
        {66, "Internal-BlitCopy.shader", "Shader"},
        {67, "Shadow-ScreenBlurRotated.shader", "Shader"},
        {68, "Internal-Clear.shader", "Shader"},
        {102, "Internal-Flare.shader", "Shader"},
        {105, "Internal-Halo.shader", "Shader"},
        {10001, "Soft.psd", "Texture2D"},
        {9000, "Internal-GUITextureClip.shader", "Shader"},
        {9001, "Internal-GUITextureClipText.shader", "Shader"},
        {9002, "Internal-GUITexture.shader", "Shader"},
        {9003, "Internal-GUITextureBlit.shader", "Shader"},
        {10100, "BuiltinFont.ttf", "Material"},
        {10101, "Font.shader", "Shader"},
        {10102, "BuiltinFont.ttf", "Font"},
        {10103, "BuiltinFont.ttf", "Texture2D"},
        {10202, "Cube.fbx", "Mesh"},
        {10206, "New-Cylinder.fbx", "Mesh"},
        {10207, "New-Sphere.fbx", "Mesh"},
        {10208, "New-Capsule.fbx", "Mesh"},
        {10209, "New-Plane.fbx", "Mesh"},
        {10210, "Quad.fbx", "Mesh"},
        {10211, "icosphere.fbx", "Mesh"},
        {10212, "icosahedron.fbx", "Mesh"},
        {10213, "pyramid.fbx", "Mesh"},
        {10200, "Sphere.fbx", "Mesh"},
        {10203, "Cylinder.fbx", "Mesh"},
        {10204, "Plane.fbx", "Mesh"},
        {10205, "Capsule.fbx", "Mesh"},
        {10401, "EscToExit_back.png", "Texture2D"},
        {10402, "EscToExit_text.png", "Texture2D"},
        {10411, "WarningSign.psd", "Texture2D"},
        {10753, "Sprites-Default.shader", "Shader"},
        {10754, "Sprites-Default.mat", "Material"},
        {11000, "GameSkin/GameSkin.guiskin", "MovraBehaviour"},
    };
    static const char* const kSkinTextures[] = {
        "GameSkin/box.png", "GameSkin/button active.png", "GameSkin/button hover.png",
        "GameSkin/button on hover.png", "GameSkin/button on.png", "GameSkin/button.png",
        "GameSkin/horizontal scrollbar thumb.png", "GameSkin/horizontal scrollbar.png",
        "GameSkin/horizontalslider.png", "GameSkin/slider thumb active.png", "GameSkin/slider thumb.png",
        "GameSkin/slidert humb hover.png", "GameSkin/toggle active.png", "GameSkin/toggle hover.png",
        "GameSkin/toggle on hover.png", "GameSkin/toggle on.png", "GameSkin/toggle on active.png",
        "GameSkin/toggle.png", "GameSkin/vertical scrollbar thumb.png", "GameSkin/vertical scrollbar.png",
        "GameSkin/verticalslider.png", "GameSkin/window on.png", "GameSkin/window.png",
        "GameSkin/textfield.png", "GameSkin/textfield on.png", "GameSkin/textfield hover.png",
        // The consent dialog's warning sign.
        "GameSkin/warning.png",
    };
    // Identifiers follow from position: "GameSkin/box.png" gets 11001, "GameSkin/button
    // active.png" 11002, and the 27th and last, "GameSkin/warning.png", 11027. A name inserted or
    // removed in the middle shifts the identifiers of all names after it, so new ones belong at
    // the end, below the fixed 11998.
    int32_t local = 11001;
    for (const char* name : kSkinTextures)
        rows.push_back({local++, name, "Texture2D"});
    rows.push_back({11998, "DeveloperConsole", "MovraScript"});
    rows.push_back({11999, "UserAuthorizationDialog", "MovraScript"});
    rows.push_back({12000, "Terrain", "MovraScript"});
    rows.push_back({12001, "GUISkin", "MovraScript"});
    return rows;
}
}

const std::vector<BuiltinResourceRow>& GetBuiltinResourceRows()
{
    // Built on the first call and kept until exit. The names are string literals, so the pointers
    // that Populate copies into its entries stay valid.
    static const std::vector<BuiltinResourceRow> rows = MakeRows();
    return rows;
}

BuiltinResourceTable& GetBuiltinResourceTable()
{
    CreateBuiltinResourceTable();
    return *g_Table;
}

void BuiltinResourceTable::Clear()
{
    m_Entries.clear();
}

void BuiltinResourceTable::Populate()
{
    m_ResourcePath = kResourceFilePath;
    // Emptying first makes a repeated Populate rebuild the table instead of doubling it.
    m_Entries.clear();
    for (const BuiltinResourceRow& row : GetBuiltinResourceRows())
    {
        const int classID = ClassNameToId(row.className);
        const int32_t instanceID = PersistenceGetInstanceIdForPath(m_ResourcePath, row.localID);
        m_Entries.push_back(Entry{row.name, classID, row.localID, instanceID});
    }
    // Must use the same comparison as the lower_bound in Find, otherwise the search misses entries
    // that are present.
    std::sort(m_Entries.begin(), m_Entries.end(), EntryLess);
}

const BuiltinResourceTable::Entry* BuiltinResourceTable::Find(int classID, const std::string& name) const
{
    // Only name and class take part in the comparison, so the two zeros are fillers. The key
    // borrows the caller's string for the length of this call.
    const Entry key{name.c_str(), classID, 0, 0};
    auto found = std::lower_bound(m_Entries.begin(), m_Entries.end(), key, EntryLess);
    // lower_bound gives the first entry not less than the key, which may be a neighbour:
    // "Cone.fbx" lands on "Cube.fbx" and is rejected here. The class must match exactly, so asking
    // with a base class finds nothing.
    if (found == m_Entries.end() || found->classID != classID || name != found->name)
        return nullptr;
    // Points into m_Entries, so it is valid only until the next Populate or Clear.
    return &*found;
}

int32_t BuiltinResourceTable::GetInstanceID(int classID, const std::string& name) const
{
    const Entry* entry = Find(classID, name);
    return entry != nullptr ? entry->instanceID : 0;
}

Object* BuiltinResourceTable::GetResource(int classID, const std::string& name) const
{
    const Entry* entry = Find(classID, name);
    if (entry == nullptr)
        return nullptr;
    Object* object = PPtrResolve(entry->instanceID);
    // The loaded object may be of the requested class or one derived from it; any other class
    // counts as a failed load.
    if (object != nullptr && IsDerivedFrom(object->GetClassID(), classID))
        return object;
    // A resource file that cannot be read at all has been named once by the persistent manager;
    // a line per lookup would only repeat it.
    if (object == nullptr && PersistenceIsFileRefused(m_ResourcePath))
        return nullptr;
    // Reached when the object did not resolve although its file was not refused, or when it
    // resolved to an unrelated class.
    ErrorString("The resource " + name + " could not be loaded from the resource file!");
    return nullptr;
}
