// Type trees that script fields describe.
#include "tests/Runtime/ScriptSerialization/ScriptFieldTestSupport.h"

namespace ScriptFieldTests
{
using namespace tressel;

// Checks the type trees that script classes describe, without writing or reading any field data.
// Each test passes a class to BuildTree, which fills a root node, and then inspects the result in
// one of two ways: as a full text dump compared line by line, or by looking up single nodes by
// dotted path. The dump pins order, nesting and flags for a small script, while the path lookups
// cover many more value types without listing a whole tree. The last test temporarily renames a
// class that the tree builder reads, so it has to put the name back.
class ScriptFieldTypeTreeTest : public ScriptFieldTest
{
};

// A byte size of -1 marks a node whose length varies, and it spreads upwards: `inner` is -1
// because it holds a string. Fixed nodes give the sum of their children, so `rect` is four floats
// of 4 bytes, 16. Any change in field order, flags or indentation fails the comparison.
TEST_F(ScriptFieldTypeTreeTest, NestedClassesArraysAndListsDump)
{
    // Node meta flags include their parents' (without 0x8000); 0x4000 marks a node
    // followed by alignment, 0x8000 a node with such a child.
    const std::string expected = "Base MovraBehaviour -1 0x8000\n"
                                 "  flag UInt8 1 0x4900\n"
                                 "  inner Inner -1 0x8800\n"
                                 "    number int 4 0x800\n"
                                 "    text string -1 0x8800\n"
                                 "      Array Array -1 0x4801 []\n"
                                 "        size int 4 0x801\n"
                                 "        data char 1 0x801\n"
                                 "  inners Inner -1 0x8800\n"
                                 "    Array Array -1 0x8800 []\n"
                                 "      size int 4 0x800\n"
                                 "      data Generic Managed -1 0x8800\n"
                                 "        number int 4 0x800\n"
                                 "        text string -1 0x8800\n"
                                 "          Array Array -1 0x4801 []\n"
                                 "            size int 4 0x801\n"
                                 "            data char 1 0x801\n"
                                 "  longs vector -1 0x800\n"
                                 "    Array Array -1 0x800 []\n"
                                 "      size int 4 0x800\n"
                                 "      data SInt64 8 0x800\n"
                                 "  raw vector -1 0xc800\n"
                                 "    Array Array -1 0x4800 []\n"
                                 "      size int 4 0x800\n"
                                 "      data UInt8 1 0x800\n"
                                 "  signedBytes vector -1 0x4800\n"
                                 "    Array Array -1 0x800 []\n"
                                 "      size int 4 0x800\n"
                                 "      data SInt8 1 0x800\n"
                                 "  texture PPtr<$Texture2D> 8 0x800\n"
                                 "    m_FileID int 4 0x801\n"
                                 "    m_PathID int 4 0x801\n"
                                 "  rect Rectf 16 0x800 v2\n"
                                 "    x float 4 0x800\n"
                                 "    y float 4 0x800\n"
                                 "    width float 4 0x800\n"
                                 "    height float 4 0x800\n"
                                 "  position Vector3f 12 0x200800\n"
                                 "    x float 4 0x200800\n"
                                 "    y float 4 0x200800\n"
                                 "    z float 4 0x200800\n";
    TypeTreeNode root;
    // The null instance means the whole description has to come from the class alone.
    BuildTree(root, nullptr, ClassOf<TreeScript>());
    EXPECT_EQ(DumpTree(root), expected);

    // With an instance the description is the same, and a null nested field is filled.
    TreeScript* script = New<TreeScript>();
    TypeTreeNode withInstance;
    BuildTree(withInstance, script, ClassOf<TreeScript>());
    EXPECT_EQ(DumpTree(withInstance), expected);
    // New allocates without calling ConstructObject and the test never sets `inner`, so a non-null
    // value here comes from the build.
    EXPECT_NE(script->inner, nullptr);
}

TEST_F(ScriptFieldTypeTreeTest, EngineValueNodes)
{
    TypeTreeNode root;
    BuildTree(root, nullptr, ClassOf<Fields>());
    struct Case
    {
        // Path from the root with dots between names; array elements are reached through the
        // "Array" and "data" nodes.
        const char* path;
        const char* type;
        int32_t size;
        int version;
    };
    // `color` and `color32` share the type name ColorRGBA and differ only in size and version: 16
    // bytes and 1 against 4 bytes and 2. References declared by the script have a "$" before the
    // class name, while those inside GUIStyle have none.
    const Case cases[] = {
        {"s8", "SInt8", 1, 1},           {"f64", "double", 8, 1},         {"v4", "Vector4f", 16, 1},
        {"quat", "Quaternionf", 16, 1},  {"matrix", "Matrix4x4f", 64, 1}, {"matrix.e12", "float", 4, 1},
        {"bounds", "AABB", 24, 1},       {"bounds.m_Extent", "Vector3f", 12, 1},
        {"color", "ColorRGBA", 16, 1},   {"color.a", "float", 4, 1},      {"color32", "ColorRGBA", 4, 2},
        {"color32.rgba", "unsigned int", 4, 1}, {"mask", "BitField", 4, 2}, {"mask.m_Bits", "unsigned int", 4, 1},
        {"byteEnum", "UInt8", 1, 1},     {"intEnum", "int", 4, 1},        {"curve", "AnimationCurve", -1, 2},
        {"curve.m_Curve.Array.data", "Keyframe", 16, 1},                  {"curve.m_PostInfinity", "int", 4, 1},
        {"gradient", "GradientNEW", 66, 1}, {"gradient.key7", "ColorRGBA", 4, 2},
        {"offset", "RectOffset", 16, 1}, {"offset.m_Bottom", "int", 4, 1}, {"style", "GUIStyle", -1, 1},
        {"style.m_OnFocused.m_Background", "PPtr<Texture2D>", 8, 1},      {"style.m_Font", "PPtr<Font>", 8, 1},
        {"style.m_ContentOffset", "Vector2f", 8, 1},                      {"style.m_StretchHeight", "bool", 1, 1},
        {"target", "PPtr<$GameObject>", 8, 1}, {"innerStruct", "InnerStruct", 8, 1},
        {"texts", "vector", -1, 1},      {"texts.Array.data", "string", -1, 1}, {"colors32.Array.data", "ColorRGBA", 4, 2},
        {"styles.Array.data", "GUIStyle", -1, 1},
    };
    for (const Case& c : cases)
    {
        const TypeTreeNode* node = root.FindChildByPath(c.path);
        // Stops at the first missing path because the checks below dereference the node; those
        // continue after a mismatch, and the streamed path tells which case failed.
        ASSERT_NE(node, nullptr) << c.path;
        EXPECT_EQ(node->m_Type, c.type) << c.path;
        EXPECT_EQ(node->m_ByteSize, c.size) << c.path;
        EXPECT_EQ(node->m_Version, c.version) << c.path;
    }
    EXPECT_NE(root.FindChildByPath("v3")->m_MetaFlag & 0x200000, 0u);
    EXPECT_EQ(root.FindChildByPath("rect")->m_MetaFlag & 0x200000, 0u);
    // Comparing with the full mask requires both bits, 0x400000 and 0x1; a test for non-zero would
    // pass with just one.
    EXPECT_EQ(root.FindChildByPath("mask.m_Bits")->m_MetaFlag & 0x400001, 0x400001u);
    EXPECT_EQ(root.FindChildByPath("style.m_Normal.m_TextColor")->m_MetaFlag & 0x200000, 0x200000u);
}

TEST_F(ScriptFieldTypeTreeTest, LongClassNamesMakeWholeReferenceTypeNames)
{
    // The reference type name is composed without a length limit.
    Class* klass = ClassOf<EngineTexture2D>();
    // The class object is shared with other tests, so its name is copied before being replaced.
    const std::string saved = klass->name;
    klass->name = std::string(300, 'T');
    TypeTreeNode root;
    BuildTree(root, nullptr, ClassOf<TreeScript>());
    // Restored before the assertions, since a failing ASSERT_NE returns from the test at once and
    // would leave the long name in place.
    klass->name = saved;
    const TypeTreeNode* node = root.FindChildByPath("texture");
    ASSERT_NE(node, nullptr);
    // The full name is 307 characters: 6 for the prefix, 300 for the class and 1 for the closing
    // bracket.
    EXPECT_EQ(node->m_Type, "PPtr<$" + std::string(300, 'T') + ">");
}
} // namespace ScriptFieldTests
