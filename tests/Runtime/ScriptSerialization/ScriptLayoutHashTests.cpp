// The layout hash of a script class follows the fields it stores, and the asset bundles'
// lookup answers it for the loaded class of a name.
#include "Runtime/ScriptSerialization/ScriptLayoutHash.h"
#include "tests/Runtime/ScriptSerialization/ScriptFieldTestSupport.h"

namespace ScriptFieldTests
{
using namespace tressel;

class ScriptLayoutHashTest : public ScriptFieldTest
{
};

TEST_F(ScriptLayoutHashTest, TheHashChangesWithTheStoredFieldsOnly)
{
    const uint32_t base = ComputeScriptLayoutHash(ClassOf<BaseScript>());
    EXPECT_NE(base, 0u);
    EXPECT_EQ(ComputeScriptLayoutHash(ClassOf<BaseScript>()), base);
    EXPECT_EQ(ComputeScriptLayoutHash(nullptr), 0u);
    // A field added, fields renamed: another layout.
    EXPECT_NE(ComputeScriptLayoutHash(ClassOf<DerivedScript>()), base);
    EXPECT_NE(ComputeScriptLayoutHash(ClassOf<ScriptBeforeRename>()),
              ComputeScriptLayoutHash(ClassOf<ScriptAfterRename>()));
    // A private field stored through its attribute counts; so do names alone (one int each).
    EXPECT_NE(ComputeScriptLayoutHash(ClassOf<PrivateFields>()), ComputeScriptLayoutHash(ClassOf<EngineMovraBehaviour>()));
    EXPECT_NE(ComputeScriptLayoutHash(ClassOf<PrivateFields>()), base);
}

TEST_F(ScriptLayoutHashTest, TheLookupAnswersTheLoadedClassOfTheNames)
{
    uint32_t hash = 0;
    std::string fullName;
    ASSERT_TRUE(LookupLoadedScriptLayout("DerivedScript", "Tests", kTestImage, hash, fullName));
    EXPECT_EQ(hash, ComputeScriptLayoutHash(ClassOf<DerivedScript>()));
    EXPECT_EQ(fullName, "Tests.DerivedScript");
    EXPECT_FALSE(LookupLoadedScriptLayout("NoSuchScript", "Tests", kTestImage, hash, fullName));
    EXPECT_FALSE(LookupLoadedScriptLayout("DerivedScript", "Elsewhere", kTestImage, hash, fullName));
}
} // namespace ScriptFieldTests
