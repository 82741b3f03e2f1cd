// Which fields of a script class are stored, in which order, and what building the
// lists reports.
#include "tests/Runtime/ScriptSerialization/ScriptFieldTestSupport.h"

#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "base/Logging.h"

namespace ScriptFieldTests
{
using namespace tressel;

class ScriptFieldSelectionTest : public ScriptFieldTest
{
};

TEST_F(ScriptFieldSelectionTest, StoredFieldsOfEveryKindInDeclarationOrder)
{
    // Left out: 16-bit, unsigned 32-bit and 64-bit fields and arrays of them, the 16-bit
    // enum, a private field without the attribute, init-only, not-serialized, static,
    // dotted and delegate fields. A generic list of 64-bit ints is stored.
    const std::vector<std::string> expected = {
        "flag",   "s8",       "u8",     "i32",      "f32",         "f64",          "text",     "v2",
        "v3",     "v4",       "rect",   "quat",     "matrix",      "bounds",       "color",    "color32",
        "mask",   "byteEnum", "intEnum", "curve",   "gradient",    "offset",       "style",    "target",
        "inner",  "innerStruct", "flags", "bytes",  "ints",        "floats",       "texts",    "points",
        "matrices", "colors32", "targets", "styles", "offsets",    "curves",       "inners",   "innerStructs",
        "intList", "longList", "targetList", "shown"};
    for (TransferKind kind : {kTransferKindRead, kTransferKindWrite, kTransferKindTypeTree})
        EXPECT_EQ(ListFieldNames(ClassOf<Fields>(), kind), expected) << kind;
    EXPECT_EQ(CountInConsole("Unsupported enum type 'Tests.ShortEnum' used for field 'shortEnum' in class 'Fields'"), 3);
}

TEST_F(ScriptFieldSelectionTest, RemapListHoldsOnlyWhatCanHoldReferences)
{
    EXPECT_EQ(ListFieldNames(ClassOf<Fields>(), kTransferKindRemap),
              (std::vector<std::string>{"style", "target", "targets", "styles", "targetList"}));
    EXPECT_TRUE(ListFieldNames(ClassOf<PlainValues>(), kTransferKindRemap).empty());
}

TEST_F(ScriptFieldSelectionTest, PrivateFieldsNeedAnAttributeAndBaseFieldsComeFirst)
{
    EXPECT_EQ(ListFieldNames(ClassOf<PrivateFields>(), kTransferKindWrite), (std::vector<std::string>{"secret"}));
    EXPECT_EQ(ListFieldNames(ClassOf<DerivedScript>(), kTransferKindWrite),
              (std::vector<std::string>{"baseValue", "derivedValue"}));
}

TEST_F(ScriptFieldSelectionTest, FieldOfItsOwnClassIsLeftOut)
{
    HoldsSelf* holder = New<HoldsSelf>();
    // The nested node holds only its value: its "next" field is not stored.
    EXPECT_EQ(Hex(WriteFields(holder, ClassOf<HoldsSelf>())), "00 00 00 00");
    EXPECT_NE(holder->node, nullptr);
}

TEST_F(ScriptFieldSelectionTest, DepthLimitIsReportedOncePerCompilation)
{
    const std::string message = "Serialization depth limit exceeded at 'Tests::CycleB'. There may be an object "
                                "composition cycle in one or more of your serialized classes.";
    ScriptTransferCacheSlot cache{nullptr};
    Cyclic* script = New<Cyclic>();
    const std::vector<uint8_t> data = WriteFields(script, ClassOf<Cyclic>(), &cache);
    EXPECT_EQ(CountInConsole(message), 1);
    // Eight nested classes down to the limit, one int each; the last has no nested field.
    EXPECT_EQ(data.size(), 8u * 4u);
    WriteFields(New<Cyclic>(), ClassOf<Cyclic>(), &cache);
    EXPECT_EQ(CountInConsole(message), 1);
    // Without a cache each transfer compiles (and reports) again.
    WriteFields(New<Cyclic>(), ClassOf<Cyclic>());
    EXPECT_EQ(CountInConsole(message), 2);
    FreeScriptTransferCache(cache.load());
}
} // namespace ScriptFieldTests

namespace ScriptFieldTests
{
namespace
{
int32_t g_DepthLimitContext = -1;

void RecordDepthLimitContext(std::string& message, std::string&, std::string&, int, std::string&, int&, int,
                             int instanceID)
{
    if (message.find("Serialization depth limit exceeded") != std::string::npos)
        g_DepthLimitContext = instanceID;
}
} // namespace

// With the player's transfer installed, the message's context is the script asset of the class
// the limit stopped at; a class no script asset has gives none.
TEST_F(ScriptFieldSelectionTest, TheDepthLimitErrorNamesTheScriptAssetOfItsClass)
{
    const LogPreprocessHook saved = GetLogPreprocessHook();
    SetLogPreprocessHook(&RecordDepthLimitContext);
    g_DepthLimitContext = -1;
    WriteFields(New<Cyclic>(), ClassOf<Cyclic>());
    EXPECT_EQ(g_DepthLimitContext, 0);
    // A script asset made for the class joins the scripting manager's scripts.
    MovraScript* script = CreateMovraScriptObject(tressel::ClassOf<CycleB>());
    ASSERT_NE(script, nullptr);
    const int32_t scriptID = script->GetInstanceID();
    m_Made.push_back(scriptID);
    ScriptingManager* manager = GetScriptingManager();
    ASSERT_NE(manager, nullptr);
    manager->GetScripts().insert(scriptID);
    g_DepthLimitContext = -1;
    WriteFields(New<Cyclic>(), ClassOf<Cyclic>());
    manager->GetScripts().erase(scriptID);
    SetLogPreprocessHook(saved);
    EXPECT_EQ(g_DepthLimitContext, scriptID);
}
} // namespace ScriptFieldTests
