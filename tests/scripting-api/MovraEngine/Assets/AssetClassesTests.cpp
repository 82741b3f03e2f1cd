// The asset, resource, layer, device and attribute classes against table-driven
// bodies of their internal calls: what each member passes and what it adds.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/tressel/Class.h"
#include "platform/tressel/Collector.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"

namespace AssetClassesTests
{
using MovraEngine::AssetBundle;
using EngineObject = MovraEngine::Object;

// The stub bodies below write here and the tests read it back. It outlives each test, so a test
// that checks one of the lists clears that list first and then compares everything recorded since.
struct Recorded
{
    std::vector<std::string> calls;
    std::vector<void*> releasedCoroutines;
};
// Built on the first call and shared from then on by the stubs and the tests.
Recorded& Record()
{
    static Recorded recorded;
    return recorded;
}

// A null type becomes the text "null", so a member that passes no type shows up in the compared
// strings instead of failing inside the stub.
std::string TypeName(tressel::TypeObject* type)
{
    return type ? tressel::ClassFullName(tressel::ClassFromSystemType(type)) : std::string("null");
}

// Only the arguments matter to the tests, so the stub records them and returns null. The bundle
// itself is left out of the entry.
EngineObject* BundleLoad(AssetBundle*, tressel::String* name, tressel::TypeObject* type)
{
    Record().calls.push_back("bundle.Load " + tressel::StringToUtf8(name) + " " + TypeName(type));
    return nullptr;
}
EngineObject* ResourcesLoad(tressel::String* path, tressel::TypeObject* type)
{
    Record().calls.push_back("Resources.Load " + tressel::StringToUtf8(path) + " " + TypeName(type));
    return nullptr;
}
AssetBundle* CreateFromFile(tressel::String* path, int64_t offset)
{
    Record().calls.push_back("CreateFromFile " + tressel::StringToUtf8(path) + " " + std::to_string(offset));
    return nullptr;
}
// The table covers the cases GetMask must tell apart: ordinary layers 0 and 8, a layer past the 32
// bits of a mask, and -1 for a name that is not known.
int32_t NameToLayer(tressel::String* name)
{
    const std::string text = tressel::StringToUtf8(name);
    if (text == "Default")
        return 0;
    if (text == "UI")
        return 8;
    if (text == "Wrapped")
        return 33;
    return -1;
}
int32_t ShaderLevel() { return 30; }
// Keeps the pointer value the coroutine carried, not the coroutine, which is being collected. The
// value serves as a tag and is not dereferenced.
void ReleaseCoroutine(MovraEngine::Coroutine* coroutine)
{
    Record().releasedCoroutines.push_back(coroutine ? coroutine->m_Ptr : nullptr);
}

class AssetsEnvironment : public ::testing::Environment
{
public:
    // Classes and stub bodies are registered before the runtime is initialised and the assembly
    // opened, so they are in place when the first test calls a member.
    void SetUp() override
    {
        MovraEngine::RegisterMovraEngineScripting();
        MovraEngine::RegisterMovraEngineAssets();
        tressel::AddInternalCall("MovraEngine.AssetBundle::Load", tressel::InternalCallOf<&BundleLoad>());
        tressel::AddInternalCall("MovraEngine.Resources::Load", tressel::InternalCallOf<&ResourcesLoad>());
        tressel::AddInternalCall("MovraEngine.AssetBundle::Internal_CreateFromFile", tressel::InternalCallOf<&CreateFromFile>());
        tressel::AddInternalCall("MovraEngine.LayerMask::NameToLayer", tressel::InternalCallOf<&NameToLayer>());
        tressel::AddInternalCall("MovraEngine.SystemInfo::get_graphicsShaderLevel", tressel::InternalCallOf<&ShaderLevel>());
        tressel::AddInternalCall("MovraEngine.Coroutine::ReleaseCoroutine", tressel::InternalCallOf<&ReleaseCoroutine>());
        tressel::Initialize("Assets Tests");
        ASSERT_NE(tressel::OpenAssembly(tressel::GetDomain(), "MovraEngine.dll"), nullptr);
    }
};
// The initialiser registers the environment before main runs the tests. googletest takes ownership
// of the object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new AssetsEnvironment);

// Tests fill in the fields or call Construct themselves after this.
template <class T>
T* New()
{
    return static_cast<T*>(tressel::NewObject(tressel::ClassOf<T>()));
}

tressel::ArrayOf<tressel::String*>* Names(std::initializer_list<const char*> names)
{
    auto* array = tressel::NewArrayOf<tressel::String*>(tressel::ClassOf<tressel::String>(), static_cast<int32_t>(names.size()));
    int32_t i = 0;
    for (const char* name : names)
        array->Items()[i++] = tressel::NewString(name);
    return array;
}

// Gives the full class name of the managed exception the call raised, or an empty string if it
// raised none. Other C++ exceptions pass through to googletest.
std::string Raised(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const tressel::ManagedException& exception)
    {
        return tressel::ClassFullName(exception.GetObject()->klass);
    }
    return std::string();
}

// The short forms supply what the caller left out: MovraEngine.Object as the type for both loads,
// and 0 as the offset for the file.
TEST(AssetClasses, ShortLoadsAskForAnyEngineObject)
{
    Record().calls.clear();
    AssetBundle* bundle = New<AssetBundle>();
    bundle->Load(tressel::NewString("hero"));
    MovraEngine::Resources::Load(tressel::NewString("ui/atlas"));
    AssetBundle::Internal_CreateFromFile(tressel::NewString("/data/a.bundle"));
    EXPECT_EQ(Record().calls, (std::vector<std::string>{"bundle.Load hero MovraEngine.Object",
                                                        "Resources.Load ui/atlas MovraEngine.Object",
                                                        "CreateFromFile /data/a.bundle 0"}));
}

TEST(AssetClasses, RequestsLoadAtOnce)
{
    Record().calls.clear();
    auto* request = New<MovraEngine::AssetBundleRequest>();
    request->m_Path = tressel::NewString("hero");
    request->m_Type = static_cast<tressel::TypeObject*>(tressel::TypeObjectForClass(tressel::ClassOf<AssetBundle>()));
    // With no bundle set the call raises before the stub is reached, which is why the expected
    // list below has no entry for it.
    EXPECT_EQ(Raised([&] { request->get_asset(); }), "System.NullReferenceException");
    request->m_AssetBundle = New<AssetBundle>();
    request->get_asset();
    auto* resource = New<MovraEngine::ResourceRequest>();
    resource->m_Path = tressel::NewString("ui/font");
    resource->m_Type = request->m_Type;
    resource->get_asset();
    EXPECT_EQ(Record().calls, (std::vector<std::string>{"bundle.Load hero MovraEngine.AssetBundle",
                                                        "Resources.Load ui/font MovraEngine.AssetBundle"}));
}

TEST(AssetClasses, LayerMasks)
{
    using MovraEngine::LayerMask;
    // Layer 0 gives 0x1 and layer 8 gives 0x100, together 0x101.
    EXPECT_EQ(LayerMask::GetMask(Names({"Default", "UI"})), 0x101);
    // The unknown name comes back as -1 and must add no bit; a shift by -1 taken modulo 32 would
    // set bit 31.
    EXPECT_EQ(LayerMask::GetMask(Names({"Default", "Nothing"})), 0x1);
    // Layer 33 wraps modulo 32 to 1, and 1 << 1 is 0x2.
    EXPECT_EQ(LayerMask::GetMask(Names({"Wrapped"})), 0x2);
    EXPECT_EQ(LayerMask::GetMask(Names({})), 0);
    // An empty array is a valid mask of 0, but a null array raises.
    EXPECT_EQ(Raised([] { LayerMask::GetMask(nullptr); }), "System.NullReferenceException");
    LayerMask mask = LayerMask::FromInt(0x30);
    EXPECT_EQ(LayerMask::op_Implicit(mask), 0x30);
    mask.set_value(7);
    EXPECT_EQ(mask.get_value(), 7);
    EXPECT_EQ(MovraEngine::SystemInfo::get_graphicsShaderLevel(), 30);
}

TEST(AssetClasses, ParameterDefaultEquality)
{
    using MovraEngine::ParameterDefaultAttribute;
    auto make = [](const char* text) {
        auto* attribute = New<ParameterDefaultAttribute>();
        attribute->Construct(text ? tressel::NewString(text) : nullptr);
        return attribute;
    };
    ParameterDefaultAttribute* a = make("Vector3.up");
    // A separate string with the same text, so equality has to compare contents and not
    // references.
    ParameterDefaultAttribute* b = make("Vector3.up");
    ParameterDefaultAttribute* c = make("0");
    ParameterDefaultAttribute* none = make(nullptr);
    ParameterDefaultAttribute* none2 = make(nullptr);
    EXPECT_TRUE(a->Equals(b));
    EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
    EXPECT_FALSE(a->Equals(c));
    // A null value differs from a text in both directions, yet equals another null value.
    EXPECT_FALSE(a->Equals(none));
    EXPECT_FALSE(none->Equals(a));
    EXPECT_TRUE(none->Equals(none2));
    // The same text as a bare string is not equal: the other object must be an attribute too.
    EXPECT_FALSE(a->Equals(tressel::NewString("Vector3.up")));
    EXPECT_FALSE(a->Equals(nullptr));
}

// Kept out of line so the pointers live in a frame that is gone before the collection; the
// collector scans the stack conservatively, and a leftover pointer there would keep a coroutine
// alive.
[[gnu::noinline]] void MakeCoroutines(int count)
{
    for (int i = 0; i < count; ++i)
    {
        auto* coroutine = New<MovraEngine::Coroutine>();
        // Each coroutine gets its own tag, 0x5000 to 0x5007 for a count of 8, so a tag seen twice
        // means a record released twice.
        coroutine->m_Ptr = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5000 + i));
    }
}

TEST(AssetClasses, CollectedCoroutinesReleaseTheirRecordOnce)
{
    Record().releasedCoroutines.clear();
    MakeCoroutines(8);
    // A collection only queues finalizers, so each round runs them afterwards. Further rounds can
    // pick up coroutines missed earlier and would expose a second release of the same one.
    for (int i = 0; i < 4; ++i)
    {
        GC_gcollect();
        tressel::RunPendingFinalizers();
    }
    std::vector<void*> released = Record().releasedCoroutines;
    // Half of the eight is enough, since a conservative collector may hold on to some of them
    // through stale words.
    EXPECT_GE(released.size(), 4u) << "the collector finalised too few coroutines";
    // Sorting puts equal tags side by side, where adjacent_find detects them.
    std::sort(released.begin(), released.end());
    EXPECT_EQ(std::adjacent_find(released.begin(), released.end()), released.end());
}
} // namespace AssetClassesTests
