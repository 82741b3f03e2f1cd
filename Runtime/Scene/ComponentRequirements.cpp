/*
 * Turns lists of class names into three tables keyed by class ID and answers queries from them.
 * Requirements and conflicts are spread to derived classes while the tables are built, so a query
 * is one lookup and does not climb the class hierarchy. The classes must therefore be registered
 * before the first query, because unknown names are dropped at that point. Storage and content are
 * tracked apart: Table creates the storage when needed, and the queries fill it on first use.
 */
#include "Runtime/Scene/ComponentRequirements.h"

#include <algorithm>
#include <map>
#include <set>

#include "Runtime/Core/StartupCallbacks.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistry.h"

namespace
{
// The containers are charged to "Resource"; their nodes and arrays use the global operators.
enum
{
    kRequirementLabelResource = 41,
};

// The lists stay sorted and free of duplicates, which lets CanRemoveComponent search them with
// std::binary_search.
struct RequirementTable
{
    std::map<int, ComponentClassList> requirements;
    std::map<int, ComponentClassList> conflicts;
    std::set<int> multipleAllowed;
};

RequirementTable* g_Table = nullptr;
bool g_Built = false;

// Static initialisation performs this registration, which hands the create and destroy functions
// to the start-up callbacks.
void* g_Registration = RegisterStartupCallbacks(&g_Registration, &CreateComponentRequirementStorage,
                                                &DestroyComponentRequirementStorage, 0);

// Creation does nothing when the storage exists, so the reference is valid even if a caller
// arrives before the start-up callback.
RequirementTable& Table()
{
    CreateComponentRequirementStorage();
    return *g_Table;
}

// lower_bound finds the first ID not smaller than the new one. With {4, 54}, adding 20 gives {4,
// 20, 54}, and adding 54 again changes nothing.
void InsertSorted(ComponentClassList& list, int classId)
{
    auto it = std::lower_bound(list.begin(), list.end(), classId);
    if (it == list.end() || *it != classId)
        list.insert(it, classId);
}

// Enters b for a and for its derived classes. If 5 and 6 derive from a = 3 and b is 4, the lists
// of 3, 5 and 6 each gain 4. Rules from several base classes merge into one list per class.
void AddToMap(std::map<int, ComponentClassList>& map, int a, int b)
{
    std::vector<int> derived;
    FindAllDerivedClasses(a, derived, false);
    for (int classId : derived)
    {
        if (classId != a)
            InsertSorted(map[classId], b);
    }
    InsertSorted(map[a], b);
}

void AddComponentRequirement(const char* a, const char* b)
{
    const int idA = ClassNameToId(a);
    const int idB = ClassNameToId(b);
    // A requirement on a class that is not registered could never be met: every add of A would fail.
    if (idA < 0 || idB < 0)
        return;
    AddToMap(Table().requirements, idA, idB);
}

// Works in one direction only: a's list gains b, but b's list does not gain a. A mutual conflict
// needs two entries.
void AddComponentConflict(const char* a, const char* b)
{
    const int idA = ClassNameToId(a);
    const int idB = ClassNameToId(b);
    if (idA == -1 || idB == -1)
        return;
    AddToMap(Table().conflicts, idA, idB);
}

// Nothing is passed on to derived classes here, unlike the other two tables, so a class has to be
// named itself to be allowed more than once.
void AddMultipleAllowed(const char* name)
{
    const int id = ClassNameToId(name);
    if (id >= 0)
        Table().multipleAllowed.insert(id);
}

// operator[] adds an empty list for a class without rules, so there is a list to refer to in every
// case. A query can thus change the map, which is why it is not const. Later insertions into a
// std::map leave references to other lists valid.
const ComponentClassList& Lookup(std::map<int, ComponentClassList>& map, int classId)
{
    return map[classId];
}
}

void CreateComponentRequirementStorage()
{
    if (g_Table == nullptr)
        g_Table = NewWithLabel<RequirementTable>(kRequirementLabelResource, __FILE__, __LINE__);
}

// Ends the life of the lists that the queries returned by reference.
void DestroyComponentRequirementStorage()
{
    DeleteWithLabel(g_Table, kRequirementLabelResource);
    g_Table = nullptr;
}

// Can be called again: the tables are emptied first and refilled from the fixed lists. Emptying
// them invalidates references obtained earlier.
void InitComponentRequirements()
{
    g_Built = true;
    RequirementTable& table = Table();
    table.requirements.clear();
    table.conflicts.clear();
    table.multipleAllowed.clear();

    // The first class needs the second. Repeated first names add up: Joint2D, and with it its
    // derived classes, ends up with both Transform and Rigidbody2D.
    static const char* const kRequirements[][2] = {
        {"Renderer", "Transform"},
        {"MeshFilter", "Transform"},
        {"ParticleAnimator", "Transform"},
        {"EllipsoidParticleEmitter", "Transform"},
        {"WorldParticleCollider", "Transform"},
        {"ParticleSystem", "Transform"},
        {"ParticleSystemRenderer", "Transform"},
        {"Camera", "Transform"},
        {"Light", "Transform"},
        {"SpriteRenderer", "Transform"},
        {"Rigidbody", "Transform"},
        {"Rigidbody2D", "Transform"},
        {"Collider2D", "Transform"},
        {"Joint2D", "Transform"},
        {"Joint2D", "Rigidbody2D"},
        {"GUIElement", "Transform"},
        {"AudioSource", "Transform"},
        {"AudioListener", "Transform"},
        {"AudioReverbZone", "Transform"},
        {"AudioLowPassFilter", "AudioBehaviour"},
        {"AudioEchoFilter", "AudioBehaviour"},
        {"AudioDistortionFilter", "AudioBehaviour"},
        {"AudioReverbFilter", "AudioBehaviour"},
        {"AudioHighPassFilter", "AudioBehaviour"},
        {"AudioChorusFilter", "AudioBehaviour"},
        {"TextMesh", "Transform"},
        {"TextMesh", "MeshRenderer"},
        {"Collider", "Transform"},
        {"Joint", "Rigidbody"},
        {"ConstantForce", "Rigidbody"},
        {"FlareLayer", "Camera"},
        {"GUILayer", "Camera"},
        {"Halo", "Transform"},
        {"Canvas", "RectTransform"},
        {"Cloth", "Transform"},
        {"ClothRenderer", "InteractiveCloth"},
        {"SkinnedCloth", "SkinnedMeshRenderer"},
    };
    for (const auto& pair : kRequirements)
        AddComponentRequirement(pair[0], pair[1]);

    // Each pair also appears reversed, because AddComponentConflict records one direction. A new
    // conflict needs both entries, or it is noticed for only one order of adding.
    static const char* const kConflicts[][2] = {
        {"MeshFilter", "SpriteRenderer"},  {"MeshRenderer", "SpriteRenderer"},
        {"SpriteRenderer", "MeshFilter"},  {"SpriteRenderer", "MeshRenderer"},
        {"Rigidbody", "Rigidbody2D"},      {"Rigidbody", "Collider2D"},
        {"Rigidbody", "Joint2D"},          {"Collider", "Rigidbody2D"},
        {"Collider", "Collider2D"},        {"Collider", "Joint2D"},
        {"Joint", "Rigidbody2D"},          {"Joint", "Collider2D"},
        {"Joint", "Joint2D"},              {"ConstantForce", "Rigidbody2D"},
        {"ConstantForce", "Collider2D"},   {"ConstantForce", "Joint2D"},
        {"Rigidbody2D", "Rigidbody"},      {"Rigidbody2D", "Collider"},
        {"Rigidbody2D", "Joint"},          {"Rigidbody2D", "ConstantForce"},
        {"Collider2D", "Rigidbody"},       {"Collider2D", "Collider"},
        {"Collider2D", "Joint"},           {"Collider2D", "ConstantForce"},
        {"Joint2D", "Rigidbody"},          {"Joint2D", "Collider"},
        {"Joint2D", "Joint"},              {"Joint2D", "ConstantForce"},
    };
    for (const auto& pair : kConflicts)
        AddComponentConflict(pair[0], pair[1]);

    // Concrete classes are listed one by one, since this permission is not inherited.
    static const char* const kMultipleAllowed[] = {
        "SpringJoint2D", "DistanceJoint2D", "HingeJoint2D",     "SliderJoint2D",   "WheelJoint2D",   "HingeJoint",
        "FixedJoint",    "CharacterJoint",  "ConfigurableJoint", "SpringJoint",    "AudioSource",    "OffMeshLink",
        "Skybox",        "MovraBehaviour",  "NetworkView",       "BoxCollider",    "SphereCollider", "CapsuleCollider",
        "MeshCollider",  "CircleCollider2D", "BoxCollider2D",    "EdgeCollider2D", "PolygonCollider2D",
    };
    for (const char* name : kMultipleAllowed)
        AddMultipleAllowed(name);
}

const ComponentClassList& GetRequiredComponentClasses(int classId)
{
    if (!g_Built)
        InitComponentRequirements();
    return Lookup(Table().requirements, classId);
}

const ComponentClassList& GetConflictingComponentClasses(int classId)
{
    if (!g_Built)
        InitComponentRequirements();
    return Lookup(Table().conflicts, classId);
}

bool AllowsMultipleComponents(int classId)
{
    if (!g_Built)
        InitComponentRequirements();
    return Table().multipleAllowed.count(classId) != 0;
}
