/*
 * Follows the link between texture environments and the textures they show: a texture keeps a list
 * of its users, and its UV scale and mip bias changes travel through that list to the
 * environments, then to the sheet's companion vectors and its owner. A fake texture stands in for
 * the device's, and the base fixture supplies the built-in value tables and gathers error lines.
 * Further tests cover reference counting, copying, default textures and the memory layout of value
 * blocks. Object lifetimes matter throughout, since both environments and textures undo the link
 * when destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnvTexture.h"
#include "Runtime/Shaders/ThreadSharedObject.h"
#include "base/Logging.h"
#include "tests/Runtime/Shaders/SheetTestSupport.h"

namespace
{
int UserNameID(const char* name)
{
    return FastPropertyName(name).index;
}

// A texture as environments see it, without the device.
class FakeTexture : public Prismel::TexEnvTexture
{
public:
    // The size is kept as 1/width, 1/height, width, height, the layout expected of a texel size
    // vector: 64 by 32 gives (1/64, 1/32, 64, 32). Width and height must not be zero.
    FakeTexture(TextureID id, int dimension, int width, int height) : m_ID(id), m_Dimension(dimension)
    {
        m_Size[0] = 1.0f / static_cast<float>(width);
        m_Size[1] = 1.0f / static_cast<float>(height);
        m_Size[2] = static_cast<float>(width);
        m_Size[3] = static_cast<float>(height);
    }
    TextureID GetTexEnvTextureID() const override { return m_ID; }
    int GetTexEnvDimension() const override { return m_Dimension; }
    float GetTexEnvMipBias() const override { return m_MipBias; }
    float GetTexEnvUVScaleX() const override { return m_UV[0]; }
    float GetTexEnvUVScaleY() const override { return m_UV[1]; }
    void GetTexEnvTexelSize(float out[4]) const override
    {
        for (int i = 0; i < 4; ++i)
            out[i] = m_Size[i];
    }
    // The field is stored before the notification, so a user reading it back through the getter
    // during the call gets the new bias.
    void ChangeMipBias(float bias)
    {
        m_MipBias = bias;
        NotifyMipBiasChanged();
    }
    void ChangeUVScale(float x, float y)
    {
        m_UV[0] = x;
        m_UV[1] = y;
        NotifyUVScaleChanged();
    }
    float m_UV[2] = {1.0f, 1.0f};
    float m_MipBias = 0.0f;

private:
    TextureID m_ID;
    int m_Dimension;
    float m_Size[4];
};

// Counts dirty marks, so a test can tell one notification from two or none.
struct CountingOwner : Prismel::PropertySheetOwner
{
    int dirty = 0;
    void SetPropertiesDirty() override { ++dirty; }
};

// On a null vector the ASSERT leaves this helper before the reads below, but the calling test
// carries on.
void ExpectVector(const float* v, float x, float y, float z, float w)
{
    ASSERT_NE(v, nullptr);
    EXPECT_FLOAT_EQ(v[0], x);
    EXPECT_FLOAT_EQ(v[1], y);
    EXPECT_FLOAT_EQ(v[2], z);
    EXPECT_FLOAT_EQ(v[3], w);
}

class TexEnvUsersTest : public SheetTestBase
{
protected:
    // The default texture provider is shared state that the base fixture doesn't reset; left in
    // place, it would feed made-up texture IDs to later tests.
    void TearDown() override
    {
        Prismel::SetDefaultTextureIDProvider(nullptr);
        SheetTestBase::TearDown();
    }
};

struct DeleteWatch : ThreadSharedObject
{
    // Holds a reference to the caller's flag, which must outlive the object because the destructor
    // writes to it.
    explicit DeleteWatch(bool& deleted) : m_Deleted(deleted) {}
    ~DeleteWatch() override { m_Deleted = true; }
    bool& m_Deleted;
};

TEST(ThreadSharedObject, LastReleaseDeletes)
{
    bool deleted = false;
    DeleteWatch* object = new DeleteWatch(deleted);
    // A new object starts with one reference, its creator's. Two AddRef and two Release calls
    // bring it back to 1, and the next Release deletes it.
    EXPECT_EQ(object->GetRefCount(), 1);
    object->AddRef();
    object->AddRef();
    object->Release();
    object->Release();
    EXPECT_FALSE(deleted);
    EXPECT_EQ(object->GetRefCount(), 1);
    object->Release();
    EXPECT_TRUE(deleted);

    // A sheet is one too: the device's reference keeps it alive after its owner lets go.
    Prismel::PropertySheet* sheet = new Prismel::PropertySheet();
    sheet->AddRef();
    sheet->Release();
    EXPECT_EQ(sheet->GetRefCount(), 1);
    sheet->Release();
}

TEST_F(TexEnvUsersTest, UserListJoinLeaveAndTextureDestruction)
{
    auto texture = std::make_unique<FakeTexture>(40, kTexDim2D, 8, 8);
    Prismel::TexEnv a, b, c;
    // Users join at the end of the list, so a, b and c get indices 0, 1 and 2.
    for (Prismel::TexEnv* env : {&a, &b, &c})
        env->SetTexture(40, kTexDim2D, texture.get(), nullptr);
    ASSERT_EQ(texture->GetTexEnvUsers().Size(), 3u);
    EXPECT_EQ(b.userIndex, 1u);

    // Leaving moves the last user into the freed slot.
    a.LeaveTextureUsers();
    EXPECT_EQ(a.textureObject, nullptr);
    EXPECT_EQ(texture->GetTexEnvUsers().Size(), 2u);
    // c moves from slot 2 to slot 0, and its userIndex must follow, or its own later removal would
    // hit the wrong slot. b stays at 1.
    EXPECT_EQ(texture->GetTexEnvUsers()[0], &c);
    EXPECT_EQ(c.userIndex, 0u);
    EXPECT_EQ(texture->GetTexEnvUsers()[b.userIndex], &b);

    // Clearing the texture keeps the registration, so later changes still arrive.
    b.SetTexture(0, kTexDimNone, nullptr, nullptr);
    EXPECT_EQ(b.textureObject, texture.get());
    texture->ChangeMipBias(-0.5f);
    EXPECT_EQ(b.mipBias, -0.5f);
    EXPECT_EQ(c.mipBias, -0.5f);
    // a left before the change, so its bias keeps the starting value.
    EXPECT_EQ(a.mipBias, 0.0f);

    // Another texture takes the environment over; the render loops' SetTextureID leaves.
    FakeTexture other(41, kTexDim2D, 4, 4);
    b.SetTexture(41, kTexDim2D, &other, nullptr);
    EXPECT_EQ(texture->GetTexEnvUsers().Size(), 1u);
    EXPECT_EQ(other.GetTexEnvUsers().Size(), 1u);
    b.SetTextureID(77, 0.5f, 1.0f);
    EXPECT_EQ(other.GetTexEnvUsers().Size(), 0u);
    EXPECT_EQ(b.resolvedTextureID, 77u);

    {
        // An environment going away leaves the list.
        Prismel::TexEnv temporary;
        temporary.SetTexture(40, kTexDim2D, texture.get(), nullptr);
        // c and the temporary are the two users here; b left earlier for the other texture.
        EXPECT_EQ(texture->GetTexEnvUsers().Size(), 2u);
    }
    EXPECT_EQ(texture->GetTexEnvUsers().Size(), 1u);

    // A texture going away detaches its users.
    texture.reset();
    EXPECT_EQ(c.textureObject, nullptr);
    // The environment outlives its texture and can still be set, because its pointer was nulled
    // when the texture was destroyed.
    c.SetTexture(0, kTexDimNone, nullptr, nullptr);
}

TEST_F(TexEnvUsersTest, CopiesJoinButAssignedCopiesDoNot)
{
    FakeTexture texture(50, kTexDim2D, 2, 2);
    Prismel::TexEnv source;
    source.SetTexture(50, kTexDim2D, &texture, nullptr);
    source.SetScale(2.0f, 3.0f);
    {
        // Copy construction registers the new environment with the texture and takes over the
        // scale, but not the sheet: the copy belongs to none until one adopts it.
        Prismel::TexEnv copy(source);
        EXPECT_EQ(copy.textureObject, &texture);
        EXPECT_EQ(copy.scaleOffset[1], 3.0f);
        EXPECT_EQ(copy.sheet, nullptr);
        EXPECT_EQ(texture.GetTexEnvUsers().Size(), 2u);

        // The threaded device's copies are assigned and freed on its worker: never registered.
        Prismel::TexEnv assigned;
        // Assignment carries the texture ID across without the object pointer, so the assigned
        // environment shows texture 50 but hears nothing of its later changes.
        assigned = source;
        EXPECT_EQ(assigned.textureObject, nullptr);
        EXPECT_EQ(assigned.textureID, 50u);
        EXPECT_EQ(texture.GetTexEnvUsers().Size(), 2u);
    }
    EXPECT_EQ(texture.GetTexEnvUsers().Size(), 1u);
}

// A named texture brings two vectors with it, found under its name plus a suffix: _TexelSize holds
// the texture's size, and _ST holds scale times UV scale in x and y and the offset in z and w.
TEST_F(TexEnvUsersTest, SheetTexturesCarryTheirCompanions)
{
    const int tex = UserNameID("_UsersMain");
    const int st = UserNameID("_UsersMain_ST");
    const int texel = UserNameID("_UsersMain_TexelSize");
    FakeTexture texture(60, kTexDim2D, 64, 32);
    texture.m_UV[0] = 0.5f;
    // Declared before the sheet, so the owner is still alive when the sheet is destroyed.
    CountingOwner owner;
    Prismel::PropertySheet sheet;
    sheet.SetOwner(&owner);

    Prismel::TexEnv* env = sheet.SetTexture(tex, &texture);
    EXPECT_EQ(env->sheet, &sheet);
    EXPECT_EQ(env->textureObject, &texture);
    EXPECT_EQ(env->uvScale[0], 0.5f);
    ExpectVector(sheet.FindVector(texel), 1.0f / 64.0f, 1.0f / 32.0f, 64.0f, 32.0f);
    // The scale starts at (1, 1), so the vector shows the texture's UV scale of (0.5, 1)
    // unchanged.
    ExpectVector(sheet.FindVector(st), 0.5f, 1.0f, 0.0f, 0.0f);

    sheet.SetTextureScale(tex, 2.0f, 4.0f);
    sheet.SetTextureOffset(tex, 0.25f, 0.75f);
    // 2 * 0.5 = 1 and 4 * 1 = 4; the offset is stored without the UV scale.
    ExpectVector(sheet.FindVector(st), 1.0f, 4.0f, 0.25f, 0.75f);

    // The texture's own changes reach the placement value and mark the material dirty.
    texture.ChangeUVScale(0.25f, 0.5f);
    // The environment still holds the plain scale (2, 4), so the new UV scale gives 2 * 0.25 = 0.5
    // and 4 * 0.5 = 2. Multiplying the stored vector again would build up error with each change.
    ExpectVector(sheet.FindVector(st), 0.5f, 2.0f, 0.25f, 0.75f);
    // One, not more: the sheet's own setters above did not mark the owner dirty, just the
    // texture's notification did.
    EXPECT_EQ(owner.dirty, 1);
    texture.ChangeMipBias(1.0f);
    EXPECT_EQ(env->mipBias, 1.0f);
    EXPECT_EQ(owner.dirty, 2);

    // Cleared: texel size back to ones, placement kept (UV scale back to (1, 1)).
    sheet.SetTexture(tex, static_cast<Prismel::TexEnvTexture*>(nullptr));
    ExpectVector(sheet.FindVector(texel), 1.0f, 1.0f, 1.0f, 1.0f);
    ExpectVector(sheet.FindVector(st), 2.0f, 4.0f, 0.25f, 0.75f);
    EXPECT_EQ(env->textureID, 0u);
    EXPECT_EQ(sheet.FindTexEnv(tex), env); // same environment, same address
    EXPECT_TRUE(Errors().empty());
}

TEST_F(TexEnvUsersTest, PlacementVariants)
{
    const int tex = UserNameID("_UsersPlaced");
    const int st = UserNameID("_UsersPlaced_ST");
    const int texel = UserNameID("_UsersPlaced_TexelSize");
    Prismel::PropertySheet sheet;
    // No texture object is involved here, so the caller passes what one would supply: the ID, the
    // size, its reciprocals and the UV scale.
    sheet.SetTextureWithPlacement(tex, 7, 64, 32, 1.0f / 64, 1.0f / 32, 0.5f, 0.25f);
    const Prismel::TexEnv* env = sheet.FindTexEnv(tex);
    EXPECT_EQ(env->textureID, 7u);
    EXPECT_EQ(env->dimension, kTexDim2D);
    ExpectVector(sheet.FindVector(texel), 1.0f / 64, 1.0f / 32, 64.0f, 32.0f);
    ExpectVector(sheet.FindVector(st), 0.5f, 0.25f, 0.0f, 0.0f);

    // Each component: the environment's scale/offset and NAME_ST (scale times UV scale).
    struct Case
    {
        int index;
        float value;
        float st[4];
    };
    // The rows build on each other and must stay in this order. Index 0 and 1 set the scale, 2 and
    // 3 the offset. With a UV scale of (0.5, 0.25), scale x of 2 gives 1 and scale y of 4 gives 1;
    // the last row must leave the fourth row's result as it was.
    const Case cases[] = {
        {0, 2.0f, {1.0f, 0.25f, 0.0f, 0.0f}},
        {1, 4.0f, {1.0f, 1.0f, 0.0f, 0.0f}},
        {2, 0.5f, {1.0f, 1.0f, 0.5f, 0.0f}},
        {3, 0.125f, {1.0f, 1.0f, 0.5f, 0.125f}},
        {4, 9.0f, {1.0f, 1.0f, 0.5f, 0.125f}}, // out of range: ignored
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        sheet.SetTextureScaleOffsetComponent(tex, c.index, c.value);
        ExpectVector(sheet.FindVector(st), c.st[0], c.st[1], c.st[2], c.st[3]);
    }
    // The environment keeps the plain scale, 2, where the vector shows 1.
    EXPECT_EQ(env->scaleOffset[0], 2.0f);
    EXPECT_EQ(env->scaleOffset[3], 0.125f);
    EXPECT_FALSE(env->identityMatrix);

    // With texture ID 0 the size passed in is ignored and the texel size falls back to ones.
    sheet.SetTextureWithPlacement(tex, 0, 64, 32, 1.0f / 64, 1.0f / 32, 0.5f, 0.25f);
    EXPECT_EQ(env->textureID, 0u);
    ExpectVector(sheet.FindVector(texel), 1.0f, 1.0f, 1.0f, 1.0f);

    // Scale and offset together, with a texture object.
    FakeTexture texture(8, kTexDim2D, 4, 4);
    sheet.SetTextureWithScaleOffset(tex, &texture, 3.0f, 2.0f, 0.5f, 0.5f);
    ExpectVector(sheet.FindVector(st), 3.0f, 2.0f, 0.5f, 0.5f);
    ExpectVector(sheet.FindVector(texel), 0.25f, 0.25f, 4.0f, 4.0f);
    // Scale x is on the diagonal at element 0, and offset x is in the translation part at element
    // 12.
    EXPECT_EQ(env->matrix.GetPtr()[0], 3.0f);
    EXPECT_EQ(env->matrix.GetPtr()[12], 0.5f);

    // An existing vector of a companion's name keeps its value when the entry is created.
    const int other = UserNameID("_UsersKept");
    sheet.SetVector(UserNameID("_UsersKept_ST"), 5, 6, 7, 8);
    sheet.SetTextureOffset(other, 0.5f, 0.5f);
    // SetTextureOffset writes z and w alone: 7 and 8 become 0.5, while 5 and 6 stay as the scale
    // half.
    ExpectVector(sheet.FindVector(UserNameID("_UsersKept_ST")), 5, 6, 0.5f, 0.5f);

    // An unnamed property keeps two companions of its own and adds no vector.
    sheet.SetTextureWithPlacement(-1, 9, 8, 8, 0.125f, 0.125f, 2.0f, 1.0f);
    // A property of index -1 has no name to add a suffix to, so its companions are reachable
    // through the texture entry alone.
    const Prismel::TextureEntry* unnamed = sheet.FindTextureEntry(-1);
    ASSERT_NE(unnamed, nullptr);
    ExpectVector(unnamed->scaleOffset, 2.0f, 1.0f, 0.0f, 0.0f);
    ExpectVector(unnamed->texelSize, 0.125f, 0.125f, 8.0f, 8.0f);
    EXPECT_EQ(sheet.FindVector(-1), nullptr);
}

// When a companion's name is one of the device's built-in vectors, the value goes to the built-in
// table, here the fixture's m_Vectors.
TEST_F(TexEnvUsersTest, BuiltinCompanionWritesTheDeviceVector)
{
    int builtin = -1;
    // Has to be an ASSERT: the index subscripts m_Vectors below, and -1 would read outside it.
    ASSERT_TRUE(BuiltinShaderParams::Find("_LightTextureB0_TexelSize", builtin));
    FakeTexture texture(70, kTexDim2D, 16, 4);
    Prismel::PropertySheet sheet;
    sheet.SetTexture(UserNameID("_LightTextureB0"), &texture);
    ExpectVector(m_Vectors[builtin], 1.0f / 16, 0.25f, 16.0f, 4.0f);
    // SetTextureFromObject writes the same value to a given built-in vector and out array.
    float out[4] = {};
    Prismel::TexEnv env;
    // The slot before the first one is used, so the value checked there can't be left over from
    // SetTexture above. This needs builtin to be at least 1.
    env.SetTextureFromObject(&texture, out, builtin - 1);
    ExpectVector(out, 1.0f / 16, 0.25f, 16.0f, 4.0f);
    ExpectVector(m_Vectors[builtin - 1], 1.0f / 16, 0.25f, 16.0f, 4.0f);
    EXPECT_EQ(env.textureObject, &texture);
    // With no out array and index -1 there is no vector to write, and the null texture resets the
    // ID and the dimension.
    env.SetTextureFromObject(nullptr, nullptr, -1);
    EXPECT_EQ(env.textureID, 0u);
    EXPECT_EQ(env.dimension, kTexDimNone);
}

TEST_F(TexEnvUsersTest, CubemapObjectOnA2DPropertyLogsTwice)
{
    const int tex = UserNameID("_UsersCubeOn2D");
    FakeTexture cube(80, kTexDimCube, 4, 4);
    Prismel::PropertySheet sheet;
    // The declared dimension has to be set before the texture, since the mismatch is found during
    // assignment.
    sheet.GetOrCreateTexEnv(tex)->declaredDimension = kTexDim2D;
    const Prismel::TexEnv* env = sheet.SetTexture(tex, &cube);
    // One line comes without the property name and one with it. The mismatch is reported but not
    // refused: the cubemap is still assigned, as the ID and dimension below show.
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Errors()[0], "Error assigning cubemap texture to 2D texture property: Dimensions must match");
    EXPECT_EQ(Errors()[1],
              "Error assigning cubemap texture to 2D texture property '_UsersCubeOn2D': Dimensions must match");
    EXPECT_EQ(env->textureID, 80u);
    EXPECT_EQ(env->dimension, kTexDimCube);
}

// A copied sheet takes over values, colour marks and placement, but gets environments of its own,
// a reference count of 1 and no owner.
TEST_F(TexEnvUsersTest, CopiedSheetOwnsItsEnvironments)
{
    const int tex = UserNameID("_UsersCopied");
    const int st = UserNameID("_UsersCopied_ST");
    FakeTexture texture(90, kTexDim2D, 2, 2);
    CountingOwner owner;
    Prismel::PropertySheet source;
    source.SetOwner(&owner);
    source.SetFloat(UserNameID("_UsersFloat"), 2.0f);
    source.MarkColorProperty(UserNameID("_UsersColour"));
    source.SetTexture(tex, &texture);
    source.SetTextureOffset(tex, 0.5f, 0.0f);
    {
        Prismel::PropertySheet copy(source);
        EXPECT_EQ(copy.GetOwner(), nullptr);
        EXPECT_EQ(copy.GetRefCount(), 1);
        EXPECT_TRUE(copy.IsColorProperty(UserNameID("_UsersColour")));
        EXPECT_EQ(*copy.FindFloat(UserNameID("_UsersFloat")), 2.0f);
        const Prismel::TexEnv* env = copy.FindTexEnv(tex);
        ASSERT_NE(env, nullptr);
        EXPECT_NE(env, source.FindTexEnv(tex));
        EXPECT_EQ(env->sheet, &copy);
        EXPECT_EQ(env->textureID, 90u);
        // The source's environment and the copy's are both registered, so a texture change reaches
        // the two sheets.
        EXPECT_EQ(texture.GetTexEnvUsers().Size(), 2u);
        ExpectVector(copy.FindVector(st), 1.0f, 1.0f, 0.5f, 0.0f);

        // The copy's placement is its own.
        copy.SetTextureOffset(tex, 0.0f, 0.25f);
        ExpectVector(source.FindVector(st), 1.0f, 1.0f, 0.5f, 0.0f);
        texture.ChangeUVScale(2.0f, 1.0f);
        // Both sheets pick up the new UV scale, 1 * 2 = 2 in x, and each keeps its own offset.
        ExpectVector(copy.FindVector(st), 2.0f, 1.0f, 0.0f, 0.25f);
        ExpectVector(source.FindVector(st), 2.0f, 1.0f, 0.5f, 0.0f);
        EXPECT_EQ(owner.dirty, 1); // only the source has an owner
    }
    // Destroying the copy destroyed its environment, which took itself off the list.
    EXPECT_EQ(texture.GetTexEnvUsers().Size(), 1u);
}

// Gives each dimension a recognisable ID, 100 plus its number, so 2D is 102. None and 1 have no
// default and give 0.
TextureID FakeDefaultTexture(int dimension)
{
    return dimension == kTexDimNone || dimension == 1 ? 0 : static_cast<TextureID>(100 + dimension);
}

TEST_F(TexEnvUsersTest, PrepareDataBindsTheDeviceDefaults)
{
    Prismel::SetDefaultTextureIDProvider(&FakeDefaultTexture);
    struct Case
    {
        int declared;
        TextureID bound;
        int dimension;
    };
    // The last two rows are the special ones: "any" has its own default texture, 105, and "none"
    // has no texture, yet both are bound as 2D.
    const Case cases[] = {
        {kTexDim2D, 102, kTexDim2D},   {kTexDimCube, 104, kTexDimCube}, {kTexDim3D, 103, kTexDim3D},
        {Prismel::kTexDimAny, 105, kTexDim2D}, {kTexDimNone, 0, kTexDim2D},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.declared);
        TextureUnitSetup out;
        Prismel::GetDefaultTexEnv(c.declared).PrepareData(1, -1, nullptr, out);
        EXPECT_EQ(out.textureID, c.bound);
        EXPECT_EQ(out.GetDimension(), c.dimension);
        EXPECT_TRUE(out.IsIdentity());
    }

    // A property without a texture whose default name is set in the global sheet binds that.
    const int white = UserNameID("_UsersGlobalWhite");
    // The fixture's teardown clears the global sheet, so this entry does not reach other tests.
    Prismel::GetGlobalProperties().SetTexture(white, 55, kTexDim2D);
    Prismel::TexEnv env("", "_UsersGlobalWhite", kTexDim2D, 0);
    EXPECT_TRUE(env.identityMatrix);
    EXPECT_EQ(env.defaultTextureName, white);
    env.SetTexture(0, kTexDimNone);
    TextureUnitSetup out;
    // The environment has no texture of its own, so the lookup goes from its default name to the
    // global sheet and finds 55 there, ahead of the provider's 102 for 2D.
    env.PrepareData(0, -1, nullptr, out);
    EXPECT_EQ(out.textureID, 55u);
    // A set texture wins over every default.
    env.SetTexture(9, kTexDim2D);
    env.PrepareData(0, -1, nullptr, out);
    EXPECT_EQ(out.textureID, 9u);

    // A parsed default with a matrix name starts without the identity flag.
    Prismel::TexEnv withMatrix("_UsersTexMatrix", "white", kTexDimCube, 4);
    EXPECT_FALSE(withMatrix.identityMatrix);
    EXPECT_EQ(withMatrix.matrixName, UserNameID("_UsersTexMatrix"));
    EXPECT_EQ(withMatrix.declaredDimension, kTexDimCube);
    EXPECT_EQ(withMatrix.texGen, 4);
}
}

// Measures the sheet's memory to show how value blocks are laid out: a block costs 12 bytes for
// its entry plus 4 per float, and one that outgrows its room moves to new room at the end of the
// shared array.
TEST(PropertySheetValueArray, BlocksShareOneArrayAndKeepTheirRoom)
{
    const int a = FastPropertyName("_ValueArrayA").index, b = FastPropertyName("_ValueArrayB").index;
    std::vector<float> values(32);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i);
    Prismel::PropertySheet sheet;
    const size_t empty = sheet.GetMemorySize();
    sheet.SetValueBlock(a, 16, values.data());
    const size_t one = sheet.GetMemorySize();
    // 12 + 4 * 16 = 76 bytes for the first block.
    EXPECT_EQ(one - empty, 12u + 4u * 16u);
    // Starts at 28 so that the four floats, 28 to 31, end exactly at the end of the source array.
    sheet.SetValueBlock(b, 4, values.data() + 28);
    sheet.SetValueBlock(a, 32, values.data());
    // 12 bytes for b's entry, then 4 floats for b and 32 for a, 156 in all. a's entry is reused,
    // but its old 16 floats stay in the array and still count.
    EXPECT_EQ(sheet.GetMemorySize() - one, 12u + 4u * (4u + 32u));
    const size_t grown = sheet.GetMemorySize();
    // Shorter and equal sizes reuse the block's room.
    sheet.SetValueBlock(a, 16, values.data() + 16);
    // Restores 0 to 31 after the shorter write of 16 to 31, so the reads below also prove that the
    // reused room was overwritten.
    sheet.SetValueBlock(a, 32, values.data());
    EXPECT_EQ(sheet.GetMemorySize(), grown);

    int count = 0;
    Prismel::PropertySource source;
    // The count returned is the smaller of what is asked for and what is stored: 16 of a's 32
    // here, and 4 when 64 are asked of b.
    const float* m = sheet.FindMatrix(a, 16, count, source);
    EXPECT_EQ(source, Prismel::kPropertySourceSheet);
    EXPECT_EQ(count, 16);
    EXPECT_EQ(m[15], 15.0f);
    m = sheet.FindMatrix(b, 64, count, source);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(m[0], 28.0f);

    Prismel::PropertySheet copy(sheet);
    m = copy.FindMatrix(a, 32, count, source);
    EXPECT_EQ(count, 32);
    EXPECT_EQ(m[31], 31.0f);
    // The copy has the same size to the byte, including the 16 floats a left behind.
    EXPECT_EQ(copy.GetMemorySize(), grown);
}
