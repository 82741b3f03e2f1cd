#include "tests/Runtime/ScriptSerialization/ScriptFieldTestSupport.h"

#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/ScriptSerialization/ScriptFieldTransferInstall.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/TextAsset.h"

#include <cstdio>
#include <mutex>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "base/Logging.h"
#include "base/ThreadId.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace ScriptFieldTests
{
using namespace tressel;

namespace
{
std::mutex g_ConsoleLock;
std::string g_Console;
MovraManager* g_Manager = nullptr;

int CaptureConsole(int, const char* format, va_list args)
{
    std::lock_guard<std::mutex> guard(g_ConsoleLock);
    g_Console += VFormatString(format, args);
    return 0;
}

const char* const kEngine = "MovraEngine.dll";
const char* const kNs = "MovraEngine";
constexpr uint32_t kSerializableClass = kTypePublic | kTypeSerializable;
const char* const kNsTests = "Tests";

// Registered when the environment starts, after the core library's classes, so that
// generic-list field types can be made when these classes are described.
void RegisterTestClasses()
{
    static ClassDef<EngineObject> s_Object(kEngine, kNs, "Object", [](ClassBuilder<EngineObject>& c) {
    c.Field("m_InstanceID", &EngineObject::m_InstanceID, kFieldPrivate);
    c.Field("m_CachedPtr", &EngineObject::m_CachedPtr, kFieldPrivate);
});
    static ClassDef<EngineComponent, EngineObject> s_Component(kEngine, kNs, "Component");
    static ClassDef<EngineBehaviour, EngineComponent> s_Behaviour(kEngine, kNs, "Behaviour");
    static ClassDef<EngineMovraBehaviour, EngineBehaviour> s_MovraBehaviour(kEngine, kNs, "MovraBehaviour");
    static ClassDef<EngineScriptableObject, EngineObject> s_ScriptableObject(kEngine, kNs, "ScriptableObject");
    static ClassDef<EngineGameObject, EngineObject> s_GameObject(kEngine, kNs, "GameObject");
    static ClassDef<EngineTexture2D, EngineObject> s_Texture2D(kEngine, kNs, "Texture2D");

    static ClassDef<MVector2, void> s_Vector2(kEngine, kNs, "Vector2", [](ClassBuilder<MVector2>& c) {
    c.Field("x", &MVector2::x);
    c.Field("y", &MVector2::y);
});
    static ClassDef<MVector3, void> s_Vector3(kEngine, kNs, "Vector3", [](ClassBuilder<MVector3>& c) {
    c.Field("x", &MVector3::x);
    c.Field("y", &MVector3::y);
    c.Field("z", &MVector3::z);
});
    static ClassDef<MVector4, void> s_Vector4(kEngine, kNs, "Vector4");
    static ClassDef<MRect, void> s_Rect(kEngine, kNs, "Rect");
    static ClassDef<MQuaternion, void> s_Quaternion(kEngine, kNs, "Quaternion");
    static ClassDef<MMatrix4x4, void> s_Matrix4x4(kEngine, kNs, "Matrix4x4");
    static ClassDef<MBounds, void> s_Bounds(kEngine, kNs, "Bounds");
    static ClassDef<MColor, void> s_Color(kEngine, kNs, "Color");
    static ClassDef<MColor32, void> s_Color32(kEngine, kNs, "Color32");
    static ClassDef<MLayerMask, void> s_LayerMask(kEngine, kNs, "LayerMask");

    static ClassDef<MAnimationCurve> s_AnimationCurve(kEngine, kNs, "AnimationCurve", [](ClassBuilder<MAnimationCurve>& c) {
    c.Field("m_Ptr", &MAnimationCurve::ptr, kFieldPrivate);
    c.Constructor<&MAnimationCurve::Construct>();
    c.Finalizer<&MAnimationCurve::Finalize>();
}, kSerializableClass);
    static ClassDef<MGradient> s_Gradient(kEngine, kNs, "Gradient", [](ClassBuilder<MGradient>& c) {
    c.Field("m_Ptr", &MGradient::ptr, kFieldPrivate);
    c.Constructor<&MGradient::Construct>();
    c.Finalizer<&MGradient::Finalize>();
}, kSerializableClass);
    static ClassDef<MRectOffset> s_RectOffset(kEngine, kNs, "RectOffset", [](ClassBuilder<MRectOffset>& c) {
    c.Field("m_Ptr", &MRectOffset::ptr, kFieldPrivate);
    c.Constructor<&MRectOffset::Construct>();
    c.Finalizer<&MRectOffset::Finalize>();
}, kSerializableClass);
    static ClassDef<MGUIStyle> s_GUIStyle(kEngine, kNs, "GUIStyle", [](ClassBuilder<MGUIStyle>& c) {
    c.Field("m_Ptr", &MGUIStyle::ptr, kFieldPrivate);
    c.Constructor<&MGUIStyle::Construct>();
    c.Finalizer<&MGUIStyle::Finalize>();
    c.Method<&MGUIStyle::InternalOnAfterDeserialize>("InternalOnAfterDeserialize");
}, kSerializableClass);

    static ClassDef<SerializeField, Attribute> s_SerializeField(kEngine, kNs, "SerializeField");
    static ClassDef<SerializePrivateVariables, Attribute> s_SerializePrivate(kEngine, kNs, "SerializePrivateVariables");
    static ClassDef<ISerializationCallbackReceiver> s_Receiver(
    kEngine, kNs, "ISerializationCallbackReceiver",
    [](ClassBuilder<ISerializationCallbackReceiver>& c) {
        c.Abstract<void()>("OnBeforeSerialize");
        c.Abstract<void()>("OnAfterDeserialize");
    },
    kTypePublic | kTypeInterface | kTypeAbstract);


    static ClassDef<ByteEnum, void> s_ByteEnum(kTestImage, kNsTests, "ByteEnum");
    static ClassDef<IntEnum, void> s_IntEnum(kTestImage, kNsTests, "IntEnum");
    static ClassDef<ShortEnum, void> s_ShortEnum(kTestImage, kNsTests, "ShortEnum");

    static ClassDef<Inner> s_Inner(kTestImage, kNsTests, "Inner", [](ClassBuilder<Inner>& c) {
    c.Field("number", &Inner::number);
    c.Field("text", &Inner::text);
    c.Constructor<&Inner::Construct>();
}, kSerializableClass);
    static ClassDef<InnerStruct, void> s_InnerStruct(kTestImage, kNsTests, "InnerStruct", [](ClassBuilder<InnerStruct>& c) {
    c.Field("x", &InnerStruct::x);
    c.Field("y", &InnerStruct::y);
}, kSerializableClass);

    static ClassDef<Fields, EngineMovraBehaviour> s_Fields(kTestImage, kNsTests, "Fields", [](ClassBuilder<Fields>& c) {
    c.Field("flag", &Fields::flag);
    c.Field("s8", &Fields::s8);
    c.Field("u8", &Fields::u8);
    c.Field("i32", &Fields::i32);
    c.Field("f32", &Fields::f32);
    c.Field("f64", &Fields::f64);
    c.Field("text", &Fields::text);
    c.Field("v2", &Fields::v2);
    c.Field("v3", &Fields::v3);
    c.Field("v4", &Fields::v4);
    c.Field("rect", &Fields::rect);
    c.Field("quat", &Fields::quat);
    c.Field("matrix", &Fields::matrix);
    c.Field("bounds", &Fields::bounds);
    c.Field("color", &Fields::color);
    c.Field("color32", &Fields::color32);
    c.Field("mask", &Fields::mask);
    c.Field("byteEnum", &Fields::byteEnum);
    c.Field("intEnum", &Fields::intEnum);
    c.Field("curve", &Fields::curve);
    c.Field("gradient", &Fields::gradient);
    c.Field("offset", &Fields::offset);
    c.Field("style", &Fields::style);
    c.Field("target", &Fields::target);
    c.Field("inner", &Fields::inner);
    c.Field("innerStruct", &Fields::innerStruct);
    c.Field("flags", &Fields::flags);
    c.Field("bytes", &Fields::bytes);
    c.Field("ints", &Fields::ints);
    c.Field("floats", &Fields::floats);
    c.Field("texts", &Fields::texts);
    c.Field("points", &Fields::points);
    c.Field("matrices", &Fields::matrices);
    c.Field("colors32", &Fields::colors32);
    c.Field("targets", &Fields::targets);
    c.Field("styles", &Fields::styles);
    c.Field("offsets", &Fields::offsets);
    c.Field("curves", &Fields::curves);
    c.Field("inners", &Fields::inners);
    c.Field("innerStructs", &Fields::innerStructs);
    c.Field("intList", &Fields::intList);
    c.Field("longList", &Fields::longList);
    c.Field("targetList", &Fields::targetList);
    c.Field("character", &Fields::character);
    c.Field("s16", &Fields::s16);
    c.Field("u16", &Fields::u16);
    c.Field("u32", &Fields::u32);
    c.Field("s64", &Fields::s64);
    c.Field("u64", &Fields::u64);
    c.Field("shorts", &Fields::shorts);
    c.Field("uints", &Fields::uints);
    c.Field("shortEnum", &Fields::shortEnum);
    c.Field("hidden", &Fields::hidden, kFieldPrivate);
    c.Field("shown", &Fields::shown, kFieldPrivate).Attribute<SerializeField>();
    c.Field("readOnly", &Fields::readOnly, kFieldPublic | kFieldInitOnly);
    c.Field("notSerialized", &Fields::notSerialized, kFieldPublic | kFieldNotSerialized);
    c.Field("<dotted>k.BackingField", &Fields::dotted);
    c.Field("handler", &Fields::handler);
    c.StaticField("s_Static", &Fields::s_Static);
});

    static ClassDef<PrivateFields, EngineMovraBehaviour> s_PrivateFields(kTestImage, kNsTests, "PrivateFields",
                                                              [](ClassBuilder<PrivateFields>& c) {
    c.Attribute<SerializePrivateVariables>();
    c.Field("secret", &PrivateFields::secret, kFieldPrivate);
});
    static ClassDef<BaseScript, EngineMovraBehaviour> s_BaseScript(kTestImage, kNsTests, "BaseScript",
                                                        [](ClassBuilder<BaseScript>& c) {
    c.Field("baseValue", &BaseScript::baseValue);
});
    static ClassDef<DerivedScript, BaseScript> s_DerivedScript(kTestImage, kNsTests, "DerivedScript",
                                                    [](ClassBuilder<DerivedScript>& c) {
    c.Field("derivedValue", &DerivedScript::derivedValue);
});
    static ClassDef<AnimatedBase, EngineMovraBehaviour> s_AnimatedBase(kTestImage, kNsTests, "AnimatedBase",
                                                             [](ClassBuilder<AnimatedBase>& c) {
    c.Field("baseSpeed", &AnimatedBase::baseSpeed);
});
    static ClassDef<AnimatedScript, AnimatedBase> s_AnimatedScript(kTestImage, kNsTests, "AnimatedScript",
                                                         [](ClassBuilder<AnimatedScript>& c) {
    c.Field("speed", &AnimatedScript::speed);
    c.Field("on", &AnimatedScript::on);
    c.Field("offset", &AnimatedScript::offset);
    c.Field("unsaved", &AnimatedScript::unsaved, kFieldPublic | kFieldNotSerialized);
    c.Field("target", &AnimatedScript::target);
});
    static ClassDef<OtherAnimated, EngineMovraBehaviour> s_OtherAnimated(kTestImage, kNsTests, "OtherAnimated",
                                                               [](ClassBuilder<OtherAnimated>& c) {
    c.Field("speed", &OtherAnimated::speed);
});
    static ClassDef<SelfReferencing> s_SelfReferencing(kTestImage, kNsTests, "SelfReferencing",
                                            [](ClassBuilder<SelfReferencing>& c) {
    c.Field("next", &SelfReferencing::next);
    c.Field("value", &SelfReferencing::value);
}, kSerializableClass);
    static ClassDef<HoldsSelf, EngineMovraBehaviour> s_HoldsSelf(kTestImage, kNsTests, "HoldsSelf", [](ClassBuilder<HoldsSelf>& c) {
    c.Field("node", &HoldsSelf::node);
});
    static ClassDef<CycleA> s_CycleA(kTestImage, kNsTests, "CycleA", [](ClassBuilder<CycleA>& c) {
    c.Field("b", &CycleA::b);
    c.Field("value", &CycleA::value);
}, kSerializableClass);
    static ClassDef<CycleB> s_CycleB(kTestImage, kNsTests, "CycleB", [](ClassBuilder<CycleB>& c) {
    c.Field("a", &CycleB::a);
    c.Field("value", &CycleB::value);
}, kSerializableClass);
    static ClassDef<Cyclic, EngineMovraBehaviour> s_Cyclic(kTestImage, kNsTests, "Cyclic", [](ClassBuilder<Cyclic>& c) {
    c.Field("start", &Cyclic::start);
});
    static ClassDef<WithCallbacks, EngineMovraBehaviour> s_WithCallbacks(kTestImage, kNsTests, "WithCallbacks",
                                                              [](ClassBuilder<WithCallbacks>& c) {
    c.Implements<ISerializationCallbackReceiver>();
    c.Field("value", &WithCallbacks::value);
    c.Field("beforeCalls", &WithCallbacks::beforeCalls, kFieldPublic | kFieldNotSerialized);
    c.Field("afterCalls", &WithCallbacks::afterCalls, kFieldPublic | kFieldNotSerialized);
    c.Virtual<&WithCallbacks::OnBeforeSerialize>("OnBeforeSerialize");
    c.Virtual<&WithCallbacks::OnAfterDeserialize>("OnAfterDeserialize");
});
    static ClassDef<PlainValues, EngineMovraBehaviour> s_PlainValues(kTestImage, kNsTests, "PlainValues",
                                                          [](ClassBuilder<PlainValues>& c) {
    c.Field("number", &PlainValues::number);
    c.Field("text", &PlainValues::text);
});
    static ClassDef<ScriptBeforeRename, EngineMovraBehaviour> s_ScriptBeforeRename(
        kTestImage, kNsTests, "ScriptBeforeRename", [](ClassBuilder<ScriptBeforeRename>& c) {
            c.Field("m_Count", &ScriptBeforeRename::m_Count);
            c.Field("m_Label", &ScriptBeforeRename::m_Label);
            c.Field("both", &ScriptBeforeRename::both);
            c.Field("m_Both", &ScriptBeforeRename::m_Both);
            c.Field("dropped", &ScriptBeforeRename::dropped);
            c.Field("m_Inner", &ScriptBeforeRename::m_Inner);
        });
    static ClassDef<ScriptAfterRename, EngineMovraBehaviour> s_ScriptAfterRename(
        kTestImage, kNsTests, "ScriptAfterRename", [](ClassBuilder<ScriptAfterRename>& c) {
            c.Field("label", &ScriptAfterRename::label).FormerlySerializedAs("m_Label");
            c.Field("count", &ScriptAfterRename::count).FormerlySerializedAs("m_Count");
            c.Field("both", &ScriptAfterRename::both).FormerlySerializedAs("m_Both");
            c.Field("added", &ScriptAfterRename::added);
            c.Field("inner", &ScriptAfterRename::inner).FormerlySerializedAs("m_Inner");
        });
    static ClassDef<WithShortEnum, EngineMovraBehaviour> s_WithShortEnum(kTestImage, kNsTests, "WithShortEnum",
                                                              [](ClassBuilder<WithShortEnum>& c) {
    c.Field("value", &WithShortEnum::value);
    c.Field("number", &WithShortEnum::number);
});
    static ClassDef<WithShortEnumList, EngineMovraBehaviour> s_WithShortEnumList(
        kTestImage, kNsTests, "WithShortEnumList", [](ClassBuilder<WithShortEnumList>& c) {
            c.Field("values", &WithShortEnumList::values);
            c.Field("number", &WithShortEnumList::number);
        });
    static ClassDef<TreeScript, EngineMovraBehaviour> s_TreeScript(kTestImage, kNsTests, "TreeScript",
                                                        [](ClassBuilder<TreeScript>& c) {
    c.Field("flag", &TreeScript::flag);
    c.Field("inner", &TreeScript::inner);
    c.Field("inners", &TreeScript::inners);
    c.Field("longs", &TreeScript::longs);
    c.Field("raw", &TreeScript::raw);
    c.Field("signedBytes", &TreeScript::signedBytes);
    c.Field("texture", &TreeScript::texture);
    c.Field("rect", &TreeScript::rect);
    c.Field("position", &TreeScript::position);
});
    static ClassDef<Mixed20, EngineMovraBehaviour> s_Mixed20(kTestImage, kNsTests, "Mixed20", [](ClassBuilder<Mixed20>& c) {
    c.Field("i0", &Mixed20::i0);
    c.Field("i1", &Mixed20::i1);
    c.Field("i2", &Mixed20::i2);
    c.Field("i3", &Mixed20::i3);
    c.Field("f0", &Mixed20::f0);
    c.Field("f1", &Mixed20::f1);
    c.Field("f2", &Mixed20::f2);
    c.Field("f3", &Mixed20::f3);
    c.Field("b0", &Mixed20::b0);
    c.Field("b1", &Mixed20::b1);
    c.Field("u0", &Mixed20::u0);
    c.Field("d0", &Mixed20::d0);
    c.Field("d1", &Mixed20::d1);
    c.Field("p0", &Mixed20::p0);
    c.Field("p1", &Mixed20::p1);
    c.Field("q0", &Mixed20::q0);
    c.Field("c0", &Mixed20::c0);
    c.Field("r0", &Mixed20::r0);
    c.Field("s0", &Mixed20::s0);
    c.Field("a0", &Mixed20::a0);
});
}

class ScriptFieldEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetMainThreadId(CurrentThreadId());
        SetConsoleOutputHook(&CaptureConsole);
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterMovraManagerClass();
            RegisterTextAssetClass();
            RegisterMovraScriptClass();
            RegisterMovraBehaviourClass();
            InstallScriptFieldTransfer();
        });

        RegisterTestClasses();
        const char* argv[] = {""};
        InitScriptingRuntime("Managed", "Managed", 1, argv);
        g_Manager = dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
        ASSERT_NE(g_Manager, nullptr);
        g_Manager->GetAssemblyNames() = {kEngine, kTestImage};
        g_Manager->OnAfterLoad(0);
        SetConsoleOutputHook(nullptr);
        std::lock_guard<std::mutex> guard(g_ConsoleLock);
        g_Console.clear();
    }
};

::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new ScriptFieldEnvironment);

FieldCommandList BuildList(ScriptingClassPtr klass, TransferKind kind)
{
    FieldCommandList list;
    BuilderState state{klass, klass, &Manager()->GetCommonClasses(), 0, kind};
    BuildCommandList(state, list, false);
    return list;
}

// The commands of the top-level field of that name, with the commands it owns.
FieldCommandList OneField(const FieldCommandList& all, const char* name)
{
    FieldCommandList one;
    for (uint32_t i = 0; i < all.size; ++i)
    {
        const FieldCommand& command = all.commands[i];
        const uint32_t owned = static_cast<uint32_t>(command.descriptor.childCount);
        if (std::string(command.descriptor.fieldName ? command.descriptor.fieldName : "") == name)
        {
            ReserveCommands(one, owned + 1);
            for (uint32_t k = 0; k <= owned; ++k)
                *AppendCommand(one) = all.commands[i + k];
            return one;
        }
        i += owned;
    }
    ADD_FAILURE() << "no field " << name;
    return one;
}
} // namespace

void MAnimationCurve::Construct() { ptr = new AnimationCurve(); }
void MAnimationCurve::Finalize() { delete ptr; }
void MGradient::Construct() { ptr = new Gradient(); }
void MGradient::Finalize() { delete ptr; }
void MRectOffset::Construct() { ptr = new RectOffset(); }
void MRectOffset::Finalize() { delete ptr; }
void MGUIStyle::Construct() { ptr = new GUIStyle(); }
void MGUIStyle::Finalize() { delete ptr; }

MovraManager* Manager() { return g_Manager; }

ScriptingClassPtr ClassOfFields() { return ClassOf<Fields>(); }

void ScriptFieldTest::SetUp()
{
    ClearConsole();
    SetConsoleOutputHook(&CaptureConsole);
}

void ScriptFieldTest::TearDown()
{
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
        if (::Object* object = FindObjectByInstanceId(*it))
            DestroyObjectNoChecks(object);
    SetConsoleOutputHook(nullptr);
}

std::string ScriptFieldTest::Console()
{
    std::lock_guard<std::mutex> guard(g_ConsoleLock);
    return g_Console;
}

void ScriptFieldTest::ClearConsole()
{
    std::lock_guard<std::mutex> guard(g_ConsoleLock);
    g_Console.clear();
}

int ScriptFieldTest::CountInConsole(const std::string& part)
{
    const std::string text = Console();
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

::Object* ScriptFieldTest::MakeGameObject()
{
    ::Object* object = ProduceObject(1, 0, 40, kCreateObjectDefault);
    if (object != nullptr)
        m_Made.push_back(object->GetInstanceID());
    return object;
}

std::vector<uint8_t> WriteFields(ScriptingObjectPtr instance, ScriptingClassPtr klass, ScriptTransferCacheSlot* cache,
                                 int flags)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(flags);
    transfer.GetWriter().InitWrite(sink);
    WriteScriptFields(transfer, instance, klass, cache);
    transfer.GetWriter().Finish();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> WriteOneField(ScriptingObjectPtr instance, ScriptingClassPtr klass, const char* name)
{
    FieldCommandList all = BuildList(klass, kTransferKindWrite);
    FieldCommandList one = OneField(all, name);
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    RunCommandList(one, &transfer, CommandContext{1, instance, klass, nullptr, &transfer, nullptr});
    transfer.GetWriter().Finish();
    FreeCommandList(one);
    FreeCommandList(all);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

size_t ReadFields(const std::vector<uint8_t>& data, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                  ScriptTransferCacheSlot* cache, int flags)
{
    MemoryCacheReader source(data.data(), data.size());
    BinaryReadTransfer transfer(flags);
    transfer.GetReader().InitRead(source, 0, data.size());
    ReadScriptFields(transfer, instance, klass, cache);
    const size_t position = transfer.GetReader().GetPosition();
    transfer.GetReader().End();
    return position;
}

size_t ReadOneField(const std::vector<uint8_t>& data, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                    const char* name, int flags, bool resourceImage, const ResourceImage* image)
{
    FieldCommandList all = BuildList(klass, kTransferKindRead);
    FieldCommandList one = OneField(all, name);
    MemoryCacheReader source(data.data(), data.size());
    BinaryReadTransfer transfer(flags);
    transfer.GetReader().InitRead(source, 0, data.size());
    if (resourceImage)
        transfer.RequestResourceImage();
    transfer.GetReader().SetActiveResourceImage(image);
    RunCommandList(one, &transfer, CommandContext{1, instance, klass, nullptr, &transfer, nullptr});
    const size_t position = transfer.GetReader().GetPosition();
    transfer.GetReader().End();
    FreeCommandList(one);
    FreeCommandList(all);
    return position;
}

void BuildTree(TypeTreeNode& root, ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    root.Construct();
    TypeTreeBuildTransfer transfer(0, root, nullptr, 0);
    transfer.BeginField("Base", "MovraBehaviour", nullptr, 0);
    BuildScriptFieldTypeTree(transfer, instance, klass, nullptr);
    transfer.EndField();
}

std::string DumpTree(const TypeTreeNode& node, int depth)
{
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    line += node.m_Name + " " + node.m_Type + " " + std::to_string(node.m_ByteSize) + " " +
            FormatString("0x%x", node.m_MetaFlag);
    if (node.m_Version != 1)
        line += " v" + std::to_string(node.m_Version);
    if (node.m_IsArray)
        line += " []";
    line += "\n";
    for (const TypeTreeNode& child : node.m_Children)
        line += DumpTree(child, depth + 1);
    return line;
}

std::vector<std::string> ListFieldNames(ScriptingClassPtr klass, TransferKind kind)
{
    FieldCommandList list = BuildList(klass, kind);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < list.size; ++i)
    {
        names.push_back(list.commands[i].descriptor.fieldName ? list.commands[i].descriptor.fieldName : "?");
        i += static_cast<uint32_t>(list.commands[i].descriptor.childCount);
    }
    FreeCommandList(list);
    return names;
}

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    for (uint8_t b : bytes)
    {
        if (!text.empty())
            text += ' ';
        char part[4];
        snprintf(part, sizeof(part), "%02x", b);
        text += part;
    }
    return text;
}

std::vector<uint8_t> Bytes(const char* hex)
{
    std::vector<uint8_t> bytes;
    unsigned value = 0;
    int digits = 0;
    for (const char* p = hex; *p; ++p)
    {
        if (*p == ' ')
            continue;
        value = value * 16 + static_cast<unsigned>(*p <= '9' ? *p - '0' : (*p | 0x20) - 'a' + 10);
        if (++digits == 2)
        {
            bytes.push_back(static_cast<uint8_t>(value));
            value = 0;
            digits = 0;
        }
    }
    return bytes;
}
} // namespace ScriptFieldTests
