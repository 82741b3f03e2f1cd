// References in script fields shown to the remap functor: cloning (write-back) and
// collecting (no write-back).
#include <utility>

#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "tests/Runtime/ScriptSerialization/ScriptFieldTestSupport.h"

namespace ScriptFieldTests
{
using namespace tressel;

namespace
{
class MapFunctor : public GenerateIDFunctor
{
public:
    MapFunctor(int32_t from, int32_t to) : m_From(from), m_To(to) {}
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override
    {
        seen.emplace_back(instanceID, metaFlags);
        return instanceID == m_From ? m_To : instanceID;
    }
    std::vector<std::pair<int32_t, uint32_t>> seen;

private:
    int32_t m_From;
    int32_t m_To;
};

void Remap(ScriptingObjectPtr instance, ScriptingClassPtr klass, MapFunctor& functor, bool writeBack)
{
    PPtrRemapTransfer transfer(writeBack ? 0x4000 : 0x2000000, writeBack);
    transfer.SetGenerateIDFunctor(&functor);
    RemapScriptFieldReferences(transfer, instance, klass, nullptr);
}
} // namespace

class ScriptFieldRemapTest : public ScriptFieldTest
{
};

TEST_F(ScriptFieldRemapTest, CloningRemapRewritesEveryReference)
{
    ::Object* original = MakeGameObject();
    ::Object* clone = MakeGameObject();
    ASSERT_NE(original, nullptr);
    ASSERT_NE(clone, nullptr);
    const int32_t from = original->GetInstanceID();
    const int32_t to = clone->GetInstanceID();
    EngineGameObject* originalWrapper = static_cast<EngineGameObject*>(GetScriptingWrapper(original));
    EngineGameObject* cloneWrapper = static_cast<EngineGameObject*>(GetScriptingWrapper(clone));

    Fields* fields = New<Fields>();
    fields->target = originalWrapper;
    fields->targets = MakeArray<EngineGameObject*>({originalWrapper, nullptr});
    fields->style = NewConstructed<MGUIStyle>();
    fields->style->ptr->m_Font = from;
    fields->style->ptr->m_OnFocused.background = from;
    fields->styles = MakeArray<MGUIStyle*>({nullptr});

    MapFunctor functor(from, to);
    Remap(fields, ClassOf<Fields>(), functor, true);

    EXPECT_EQ(fields->target, cloneWrapper);
    EXPECT_EQ(fields->targets->Items()[0], cloneWrapper);
    EXPECT_EQ(fields->targets->Items()[1], nullptr);
    EXPECT_EQ(fields->style->ptr->m_Font, to);
    EXPECT_EQ(fields->style->ptr->m_OnFocused.background, to);
    EXPECT_EQ(fields->style->ptr->m_Normal.background, 0);
    EXPECT_EQ(fields->style->afterDeserializeCalls, 1);
    // A null style element gets a new style; a null list gets an empty one.
    ASSERT_NE(fields->styles->Items()[0], nullptr);
    EXPECT_EQ(fields->styles->Items()[0]->afterDeserializeCalls, 1);
    ASSERT_NE(fields->targetList, nullptr);
    EXPECT_EQ(fields->targetList->size, 0);

    // style: 9, target: 1, targets: 2, styles: 9, targetList: 0; each with the field's meta flags.
    ASSERT_EQ(functor.seen.size(), 21u);
    for (const auto& call : functor.seen)
        EXPECT_EQ(call.second, 0x800u);
    EXPECT_EQ(functor.seen[9], std::make_pair(from, 0x800u));
}

TEST_F(ScriptFieldRemapTest, CollectingRemapChangesNoIdentifierButDropsMissingObjects)
{
    ::Object* kept = MakeGameObject();
    ::Object* doomed = MakeGameObject();
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(doomed, nullptr);
    EngineGameObject* keptWrapper = static_cast<EngineGameObject*>(GetScriptingWrapper(kept));
    Fields* fields = New<Fields>();
    fields->target = static_cast<EngineGameObject*>(GetScriptingWrapper(doomed));
    fields->targets = MakeArray<EngineGameObject*>({keptWrapper});
    fields->styles = MakeArray<MGUIStyle*>({nullptr});
    DestroyObjectNoChecks(doomed);

    MapFunctor functor(kept->GetInstanceID(), 4242);
    Remap(fields, ClassOf<Fields>(), functor, false);

    EXPECT_EQ(fields->target, nullptr);
    EXPECT_EQ(fields->targets->Items()[0], keptWrapper);
    EXPECT_EQ(fields->targetList, nullptr);
    EXPECT_EQ(fields->texts, nullptr);
    ASSERT_NE(fields->styles->Items()[0], nullptr);
    EXPECT_FALSE(functor.seen.empty());
}

TEST_F(ScriptFieldRemapTest, PlainValuesShowNothing)
{
    PlainValues* values = New<PlainValues>();
    values->number = 3;
    MapFunctor functor(0, 1);
    Remap(values, ClassOf<PlainValues>(), functor, true);
    EXPECT_TRUE(functor.seen.empty());
    EXPECT_EQ(values->number, 3);
    EXPECT_EQ(values->text, nullptr);
}
} // namespace ScriptFieldTests
