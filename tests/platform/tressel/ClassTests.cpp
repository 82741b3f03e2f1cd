/*
 * Checks the runtime's class model against test classes declared as C++ structs: lookup, sizes,
 * subclass answers, fields, methods, dispatch, attributes and stack traces. Classes are compared
 * by pointer, so different ways of reaching a class must end at the same object. Registration,
 * description and use are separate steps: a class gets its base and interfaces when it is
 * described, and an array class is made on first use. Remembered answers therefore have to be
 * renewed when the hierarchy changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/ClassGeneration.h"
#include "platform/tressel/MetadataFile.h"
#include "tests/platform/tressel/TestClasses.h"

using namespace tressel;
using namespace tests;

namespace
{
class ClassTests : public TresselTest
{
};

// Finds a test class through its assembly, its image and the Tests namespace, so that the result
// can be held against ClassOf. The image has to be registered: OpenAssembly gives null for an
// unknown name, and the result is used unchecked.
Class* TestClass(const char* name)
{
    return ClassFromName(OpenAssembly(GetDomain(), kTestImage)->image, "Tests", name);
}

// Measures in bytes how far a member lies from the start of its object, header included, which is
// how FieldOffset counts. The member must belong to that object.
int32_t RealOffset(const Object* object, const void* member)
{
    return static_cast<int32_t>(static_cast<const char*>(member) - reinterpret_cast<const char*>(object));
}
} // namespace

TEST_F(ClassTests, ClassesAreFoundByImageNamespaceAndName)
{
    Class* dog = TestClass("Dog");
    ASSERT_NE(dog, nullptr);
    EXPECT_EQ(dog, ClassOf<Dog>());
    EXPECT_STREQ(ClassName(dog), "Dog");
    EXPECT_STREQ(ClassNamespace(dog), "Tests");
    EXPECT_EQ(ClassParent(dog), ClassOf<Animal>());
    // The chain of bases ends at Object, whose parent is null.
    EXPECT_EQ(ClassParent(ClassOf<Animal>()), ClassOf<Object>());
    EXPECT_EQ(ClassParent(ClassOf<Object>()), nullptr);
    EXPECT_STREQ(AssemblyImageName(ClassImage(dog)->assembly), kTestImage);
    EXPECT_EQ(ClassImage(ClassOf<String>()), CoreLibraryImage());
    EXPECT_EQ(ClassFromName(CoreLibraryImage(), "System", "Int32"), ClassOf<int32_t>());
    // The search stays within the given image: Tests.Dog exists, but not in the core library.
    EXPECT_EQ(ClassFromName(CoreLibraryImage(), "Tests", "Dog"), nullptr);
    EXPECT_EQ(OpenAssembly(GetDomain(), "Missing.dll"), nullptr);
    EXPECT_EQ(OpenAssembly(GetDomain(), ""), nullptr);
}

TEST_F(ClassTests, TypeLookupByNameSearchesCoreLibraryThenImages)
{
    // A bare name is looked for across the images, while a name after the comma ties the search to
    // that assembly, so Dog with mscorlib gives null although the class exists. An array suffix
    // leads to the same class object as ArrayClass.
    EXPECT_EQ(FindClassByTypeName("Tests.Dog"), ClassOf<Dog>());
    EXPECT_EQ(FindClassByTypeName("Tests.Dog, TresselTests"), ClassOf<Dog>());
    EXPECT_EQ(FindClassByTypeName("Tests.Dog, mscorlib"), nullptr);
    EXPECT_EQ(FindClassByTypeName("System.String"), ClassOf<String>());
    EXPECT_EQ(FindClassByTypeName("System.Int32[]"), ArrayClass(ClassOf<int32_t>(), 1));
    EXPECT_EQ(FindClassByTypeName("Tests.Missing"), nullptr);
    EXPECT_EQ(FindClassByTypeName(nullptr), nullptr);
}

TEST_F(ClassTests, SubclassTestsCoverBasesInterfacesAndArrays)
{
    // A class counts as a subclass of itself.
    EXPECT_TRUE(IsSubclassOf(ClassOf<Dog>(), ClassOf<Dog>()));
    EXPECT_TRUE(IsSubclassOf(ClassOf<Dog>(), ClassOf<Animal>()));
    EXPECT_TRUE(IsSubclassOf(ClassOf<Dog>(), ClassOf<IPet>()));
    EXPECT_TRUE(IsSubclassOf(ClassOf<Dog>(), ClassOf<Object>()));
    EXPECT_FALSE(IsSubclassOf(ClassOf<Animal>(), ClassOf<Dog>()));
    EXPECT_FALSE(IsSubclassOf(ClassOf<Animal>(), ClassOf<IPet>()));
    EXPECT_EQ(ClassParent(ClassOf<IPet>()), nullptr); // interfaces have no base class
    // Arrays of references convert when their item classes do. An int32_t array is no Object
    // array, because its items are stored in place and not as object pointers.
    EXPECT_TRUE(IsSubclassOf(ClassOf<ArrayOf<Dog*>>(), ClassOf<ArrayOf<Animal*>>()));
    EXPECT_FALSE(IsSubclassOf(ClassOf<ArrayOf<int32_t>>(), ClassOf<ArrayOf<Object*>>()));
    EXPECT_TRUE(IsSubclassOf(ClassOf<NullReferenceException>(), ClassOf<Exception>()));
    EXPECT_FALSE(IsSubclassOf(nullptr, ClassOf<Object>()));
}

// Callers remember answers about classes under the count of relation changes: it moves when a
// class comes into the hierarchy (here an array class made on first use) and stays otherwise.
TEST_F(ClassTests, TheRelationCountMovesWhenAClassJoinsTheHierarchy)
{
    // Read before the questions below, to show that asking, even about a null class, does not move
    // the count.
    const uint32_t before = ClassHierarchyGeneration();
    EXPECT_TRUE(IsSubclassOf(ClassOf<Dog>(), ClassOf<IPet>()));
    EXPECT_FALSE(IsSubclassOf(ClassOf<Dog>(), nullptr));
    EXPECT_EQ(ClassHierarchyGeneration(), before);
    // No other test here uses rank 3 of Dog. Had the class been made already, this call would
    // return it without moving the count, as the second call does, and the check on after would
    // fail.
    Class* dogs = ArrayClass(ClassOf<Dog>(), 3);
    const uint32_t after = ClassHierarchyGeneration();
    EXPECT_NE(after, before);
    EXPECT_EQ(ArrayClass(ClassOf<Dog>(), 3), dogs);
    EXPECT_EQ(ClassHierarchyGeneration(), after);
}

TEST_F(ClassTests, FlagsAndKinds)
{
    EXPECT_TRUE(ClassIsAbstract(ClassOf<AbstractShape>()));
    EXPECT_FALSE(ClassIsAbstract(ClassOf<Dog>()));
    EXPECT_TRUE(ClassIsInterface(ClassOf<IPet>()));
    EXPECT_TRUE(ClassIsInterface(ClassOf<GenericParameter>())); // a generic parameter counts as one
    EXPECT_FALSE(ClassIsInterface(ClassOf<Dog>()));
    // Flags belong to the class itself: Animal is serializable and its subclass Dog is not.
    EXPECT_NE(ClassFlags(ClassOf<Animal>()) & kTypeSerializable, 0u);
    EXPECT_EQ(ClassFlags(ClassOf<Dog>()) & kTypeSerializable, 0u);
    EXPECT_TRUE(ClassIsValueType(ClassOf<Vector2>()));
    EXPECT_TRUE(ClassIsValueType(ClassOf<Mood>()));
    EXPECT_TRUE(ClassIsValueType(ClassOf<int32_t>()));
    EXPECT_FALSE(ClassIsValueType(ClassOf<String>()));
    EXPECT_TRUE(ClassIsEnum(ClassOf<Mood>()));
    EXPECT_FALSE(ClassIsEnum(ClassOf<int32_t>()));
    EXPECT_TRUE(ClassIsGeneric(ClassOf<List<int32_t>>()));
    EXPECT_FALSE(ClassIsGeneric(ClassOf<Dog>()));
    // An attribute is also found when asked for by its base class, so the marker answers to
    // Attribute as well.
    EXPECT_TRUE(ClassHasAttribute(ClassOf<Animal>(), ClassOf<TestMarkerAttribute>()));
    EXPECT_TRUE(ClassHasAttribute(ClassOf<Animal>(), ClassOf<Attribute>()));
    EXPECT_FALSE(ClassHasAttribute(ClassOf<Dog>(), ClassOf<TestMarkerAttribute>())); // not inherited
}

TEST_F(ClassTests, TypeCodesAndSizes)
{
    // valueSize is the room that a variable of the class takes: the data itself for a value type,
    // such as 4 for the enum Mood, and one pointer, 8, for a reference type.
    struct Case
    {
        Class* klass;
        int code;
        int32_t valueSize;
    };
    const Case cases[] = {
        {ClassOf<void>(), kTypeCodeVoid, 0},      {ClassOf<bool>(), kTypeCodeBoolean, 1},
        {ClassOf<char16_t>(), kTypeCodeChar, 2},  {ClassOf<uint8_t>(), kTypeCodeU1, 1},
        {ClassOf<int16_t>(), kTypeCodeI2, 2},     {ClassOf<int32_t>(), kTypeCodeI4, 4},
        {ClassOf<uint32_t>(), kTypeCodeU4, 4},    {ClassOf<int64_t>(), kTypeCodeI8, 8},
        {ClassOf<float>(), kTypeCodeR4, 4},       {ClassOf<double>(), kTypeCodeR8, 8},
        {ClassOf<void*>(), kTypeCodeI, 8},        {ClassOf<String>(), kTypeCodeString, 8},
        {ClassOf<Object>(), kTypeCodeObject, 8},  {ClassOf<Dog>(), kTypeCodeClass, 8},
        {ClassOf<Vector2>(), kTypeCodeValueType, 8}, {ClassOf<Mood>(), kTypeCodeValueType, 4},
        {ClassOf<ArrayOf<int32_t>>(), kTypeCodeSzArray, 8},
        {ClassOf<List<Dog*>>(), kTypeCodeGenericInst, 8},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.klass, nullptr);
        EXPECT_EQ(TypeCode(ClassType(c.klass)), c.code) << ClassFullName(c.klass);
        EXPECT_EQ(ClassValueSize(c.klass), c.valueSize) << ClassFullName(c.klass);
        // Going from a class to its type and back has to end at the same class.
        EXPECT_EQ(ClassFromType(ClassType(c.klass)), c.klass);
    }
    // A class holds a separate type for by-reference use, with its own type code and an & after
    // the name.
    EXPECT_EQ(TypeCode(&ClassOf<int32_t>()->byReference), kTypeCodeByRef);
    EXPECT_EQ(ClassValueSize(ClassOf<Vector2>()), 8);
    // Instance size includes the object header and value size does not: Vector2 has 8 bytes of
    // data and takes kObjectHeaderSize + 8 when boxed.
    EXPECT_EQ(ClassInstanceSize(ClassOf<Animal>()), static_cast<int32_t>(sizeof(Animal)));
    EXPECT_EQ(ClassInstanceSize(ClassOf<Vector2>()), kObjectHeaderSize + 8);
    EXPECT_EQ(TypeName(ClassType(ClassOf<ArrayOf<Dog*>>())), "Tests.Dog[]");
    EXPECT_EQ(TypeName(&ClassOf<int32_t>()->byReference), "System.Int32&");
}

TEST_F(ClassTests, ArrayAndEnumItemTypes)
{
    Class* dogs = ArrayClass(ClassOf<Dog>(), 1);
    EXPECT_EQ(dogs, ArrayClass(ClassOf<Dog>(), 1)); // one class per item class and rank
    EXPECT_STREQ(ClassName(dogs), "Dog[]");
    // The rank shows as commas between the brackets, one fewer than the rank, so rank 2 gives [,].
    EXPECT_STREQ(ClassName(ArrayClass(ClassOf<Dog>(), 2)), "Dog[,]");
    EXPECT_EQ(ClassFromType(ElementType(dogs)), ClassOf<Dog>());
    // For an enum the element type is its underlying integer type. A class that is neither array
    // nor enum gives null here, while ClassOrItemClassOfType falls back to the class itself.
    EXPECT_EQ(ClassFromType(ElementType(ClassOf<Mood>())), ClassOf<int32_t>());
    EXPECT_EQ(ElementType(ClassOf<Dog>()), nullptr);
    EXPECT_EQ(ClassOrItemClassOfType(ClassType(dogs)), ClassOf<Dog>());
    EXPECT_EQ(ClassOrItemClassOfType(ClassType(ClassOf<Dog>())), ClassOf<Dog>());
    // The item size is the distance between items: a pointer for Dog, and the bare data without an
    // object header for value types.
    EXPECT_EQ(ArrayClassItemSize(dogs), 8);
    EXPECT_EQ(ArrayClassItemSize(ArrayClass(ClassOf<uint8_t>(), 1)), 1);
    EXPECT_EQ(ArrayClassItemSize(ArrayClass(ClassOf<Vector2>(), 1)), 8);
    EXPECT_EQ(ArrayClassItemSize(ArrayClass(ClassOf<double>(), 1)), 8);
}

TEST_F(ClassTests, SystemTypeObjectsMapBackToTheirClass)
{
    Object* type = TypeObjectForClass(ClassOf<Dog>());
    ASSERT_NE(type, nullptr);
    // A class has one type object, so type objects can be compared by pointer.
    EXPECT_EQ(type, TypeObjectForClass(ClassOf<Dog>()));
    EXPECT_EQ(ClassFromSystemType(type), ClassOf<Dog>());
    EXPECT_EQ(ClassFromSystemType(nullptr), nullptr);
    EXPECT_EQ(TypeObjectForClass(nullptr), nullptr);
    // An object that is not a type object gives null, just as a null pointer does.
    EXPECT_EQ(ClassFromSystemType(NewString("not a type")), nullptr);
}

TEST_F(ClassTests, FieldOffsetsAreTheStructsOwn)
{
    // A live object is needed to measure where the members really lie. The registered offsets have
    // to agree, since code that knows only the Field reaches the data through them.
    Animal* animal = static_cast<Animal*>(NewObject(ClassOf<Animal>()));
    std::vector<Field*> fields;
    CollectFields(ClassOf<Animal>(), fields);
    // Fields come in declaration order, and the static s_Favourite is among them. Code that walks
    // this list for instance data has to check kFieldStatic.
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_STREQ(FieldName(fields[0]), "name");
    EXPECT_STREQ(FieldName(fields[5]), "s_Favourite");
    EXPECT_EQ(FieldOffset(FieldByName(ClassOf<Animal>(), "name")), RealOffset(animal, &animal->name));
    EXPECT_EQ(FieldOffset(FieldByName(ClassOf<Animal>(), "legs")), RealOffset(animal, &animal->legs));
    EXPECT_EQ(FieldOffset(FieldByName(ClassOf<Animal>(), "position")), RealOffset(animal, &animal->position));
    EXPECT_EQ(FieldOffset(FieldByName(ClassOf<Animal>(), "name")), kObjectHeaderSize);
    // A value type's fields count the header, as in its boxed form.
    EXPECT_EQ(FieldOffset(FieldByName(ClassOf<Vector2>(), "x")), kObjectHeaderSize);
    EXPECT_EQ(FieldOffset(FieldByName(ClassOf<Vector2>(), "y")), kObjectHeaderSize + 4);

    Field* name = FieldByName(ClassOf<Animal>(), "name");
    EXPECT_EQ(FieldType(name), ClassType(ClassOf<String>()));
    EXPECT_EQ(FieldParent(name), ClassOf<Animal>());
    EXPECT_TRUE(IsFieldPublic(FieldAttributes(name)));
    // Lookup by name also finds a field that is not public, so a caller that cares has to check
    // the attributes itself.
    EXPECT_FALSE(IsFieldPublic(FieldAttributes(FieldByName(ClassOf<Animal>(), "legs"))));
    EXPECT_TRUE(FieldHasAttribute(ClassOf<Animal>(), name, ClassOf<TestMarkerAttribute>()));
    EXPECT_FALSE(FieldHasAttribute(ClassOf<Animal>(), FieldByName(ClassOf<Animal>(), "legs"),
                                   ClassOf<TestMarkerAttribute>()));
    EXPECT_EQ(FieldType(FieldByName(ClassOf<Animal>(), "mood")), ClassType(ClassOf<Mood>()));
    EXPECT_NE(FieldAttributes(FieldByName(ClassOf<Animal>(), "s_Favourite")) & kFieldStatic, 0);
    EXPECT_EQ(FieldByName(ClassOf<Animal>(), "missing"), nullptr);
    EXPECT_EQ(FieldByName(ClassOf<Dog>(), "name"), nullptr); // declared fields only
}

TEST_F(ClassTests, GenericListLayout)
{
    Class* list = ClassOf<List<Dog*>>();
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(ClassName(list), "List`1");
    EXPECT_TRUE(IsListClass(list));
    EXPECT_TRUE(IsListClass(ClassOf<List<int32_t>>()));
    EXPECT_FALSE(IsListClass(ClassOf<FakeList>())); // same name, another image
    EXPECT_EQ(ListItemsField(ClassOf<FakeList>()), nullptr);

    Field* items = ListItemsField(list);
    ASSERT_NE(items, nullptr);
    EXPECT_STREQ(FieldName(items), "_items");
    EXPECT_EQ(FieldType(items), ClassType(ArrayClass(ClassOf<Dog>(), 1)));
    EXPECT_EQ(FieldOffset(items), kObjectHeaderSize);
    // The _items pointer takes 8 bytes and _size takes 4, which puts _size at 8 and _version at 12
    // past the header.
    EXPECT_EQ(FieldOffset(FieldByName(list, "_size")), kObjectHeaderSize + 8);
    EXPECT_EQ(FieldOffset(FieldByName(list, "_version")), kObjectHeaderSize + 12);

    List<Dog*>* instance = static_cast<List<Dog*>*>(NewObject(list));
    instance->items = NewArrayOf<Dog*>(ClassOf<Dog>(), 4);
    instance->size = 1;
    // Reads the array pointer through the registered offset alone and must find what the struct's
    // member holds.
    Object** slot = reinterpret_cast<Object**>(reinterpret_cast<char*>(instance) + FieldOffset(items));
    EXPECT_EQ(*slot, instance->items);
}

TEST_F(ClassTests, MethodSearchFollowsDeclarationOrderAndBases)
{
    Class* dog = ClassOf<Dog>();
    // A count of -1 accepts any number of parameters, and the first match in declaration order
    // wins: AddLegs with one parameter comes before the one with two. Dog declares neither, so
    // they are found on Animal, unless kFindThisClassOnly keeps the bases out.
    MethodHandle first = FindMethod(dog, "AddLegs", -1);
    ASSERT_TRUE(first);
    EXPECT_EQ(MethodParamCount(first.method), 1);
    EXPECT_EQ(MethodClass(first.method), ClassOf<Animal>());
    EXPECT_EQ(MethodParamCount(FindMethod(dog, "AddLegs", 2).method), 2);
    EXPECT_FALSE(FindMethod(dog, "AddLegs", 3));
    EXPECT_FALSE(FindMethod(dog, "AddLegs", -1, kFindThisClassOnly));
    // The search begins at the class given, so Dog's own Speak is found before the one in its
    // base.
    EXPECT_EQ(MethodClass(FindMethod(dog, "Speak", 0).method), dog);
    EXPECT_EQ(MethodClass(FindMethod(ClassOf<Animal>(), "Speak", 0).method), ClassOf<Animal>());

    // Flag filters: 1 instance only, 2 static only, 4 no parameters.
    EXPECT_FALSE(FindMethod(dog, "Sum", -1, kFindInstanceOnly));
    EXPECT_TRUE(FindMethod(dog, "Sum", -1, kFindStaticOnly));
    EXPECT_FALSE(FindMethod(dog, "AddLegs", -1, kFindStaticOnly));
    // Nothing is found because both overloads take parameters. Flags can be combined, as in the
    // next check, and a method then has to pass each of them.
    EXPECT_FALSE(FindMethod(dog, "AddLegs", -1, kFindNoParameters));
    EXPECT_TRUE(FindMethod(dog, "Speak", -1, kFindNoParameters | kFindInstanceOnly));
    EXPECT_FALSE(FindMethod(dog, "Generic", -1)); // generic definitions are never found
    EXPECT_FALSE(FindMethod(nullptr, "Speak", -1));

    Method* divide = FindMethod(dog, "Divide", 2).method;
    EXPECT_TRUE(MethodIsInstance(divide));
    EXPECT_FALSE(MethodIsInstance(FindMethod(dog, "Sum", 2).method));
    EXPECT_EQ(MethodParamType(divide, 0), ClassType(ClassOf<int32_t>()));
    EXPECT_EQ(TypeCode(MethodParamType(divide, 1)), kTypeCodeByRef);
    // Divide has two parameters, so only 0 and 1 are valid; an index at the count or below zero
    // gives null.
    EXPECT_EQ(MethodParamType(divide, 2), nullptr);
    EXPECT_EQ(MethodParamType(divide, -1), nullptr);
    EXPECT_EQ(MethodReturnType(divide), ClassType(ClassOf<void>()));
    EXPECT_STREQ(MethodName(divide), "Divide");
    EXPECT_TRUE(MethodHasAttribute(first.method, ClassOf<TestMarkerAttribute>()));
    EXPECT_FALSE(MethodHasAttribute(divide, ClassOf<TestMarkerAttribute>()));
}

TEST_F(ClassTests, CollectMethodsWithAndWithoutBases)
{
    std::vector<MethodHandle> own;
    CollectMethods(ClassOf<Dog>(), own);
    // Bases are left out here: the two are Dog's own Speak and its Pet.
    ASSERT_EQ(own.size(), 2u);
    EXPECT_STREQ(MethodName(own[0].method), "Speak");

    std::vector<MethodHandle> statics;
    // Without kFindThisClassOnly the bases are included. Dog has no static method itself, so both
    // come from Animal. Generic is collected here although FindMethod does not return it.
    CollectMethodsFiltered(ClassOf<Dog>(), statics, kFindStaticOnly);
    ASSERT_EQ(statics.size(), 2u); // Sum and Generic, from the base
    EXPECT_STREQ(MethodName(statics[0].method), "Sum");

    std::vector<MethodHandle> ownOnly;
    CollectMethodsFiltered(ClassOf<Dog>(), ownOnly, kFindThisClassOnly);
    EXPECT_EQ(ownOnly.size(), 2u);
}

TEST_F(ClassTests, VirtualAndInterfaceDispatch)
{
    Object* dog = NewObject(ClassOf<Dog>());
    Object* animal = NewObject(ClassOf<Animal>());
    MethodHandle speak = FindMethod(ClassOf<Animal>(), "Speak", 0);
    // The object's class decides, not the class the method was looked up on: Animal's Speak leads
    // to Dog's override for a Dog and stays as it is for an Animal.
    EXPECT_EQ(MethodClass(VirtualMethodFor(dog, speak).method), ClassOf<Dog>());
    EXPECT_EQ(VirtualMethodFor(animal, speak).method, speak.method);
    // An interface method goes through the same call and ends at the implementation in the
    // object's class.
    MethodHandle pet = FindMethod(ClassOf<IPet>(), "Pet", 0);
    EXPECT_EQ(MethodClass(VirtualMethodFor(dog, pet).method), ClassOf<Dog>());
    // Not virtual: the method itself.
    MethodHandle addLegs = FindMethod(ClassOf<Animal>(), "AddLegs", 1);
    EXPECT_EQ(VirtualMethodFor(dog, addLegs).method, addLegs.method);
    // Without an object there is no class to dispatch on, so the method comes back unchanged.
    EXPECT_EQ(VirtualMethodFor(nullptr, speak).method, speak.method);
}

// A class of another image may instantiate a generic definition before that
// definition's own image was described.
TEST(Generics, InstantiatingAnUndescribedDefinitionDescribesItFirst)
{
    Class* definition = RegisterClass("LateGenerics.dll", "Late", "Box`1");
    // genericDefinition becomes true only when describe runs. InflateGenericClass has to run it
    // before looking at the flag; otherwise this class would be turned down with null, like
    // int32_t below.
    definition->describe = [](Class* klass) { klass->genericDefinition = true; };
    Class* argument = ClassOf<int32_t>();
    Class* instance = InflateGenericClass(definition, argument);
    ASSERT_NE(instance, nullptr);
    // The same definition and argument give the same class again; a second copy would break
    // comparison by pointer.
    EXPECT_EQ(instance, InflateGenericClass(definition, argument));
    EXPECT_EQ(InflateGenericClass(ClassOf<int32_t>(), argument), nullptr);
}

// IsSubclassOf remembers its answers: one given before a class was described (no base, no
// interfaces yet) must not outlive the description, and asking a second time answers the same.
TEST(Subclasses, AnAnswerGivenBeforeADescriptionIsAskedAgainAfterIt)
{
    // Static, because the lambda given to describe captures nothing and so cannot use a local
    // variable.
    static Class* s_Pet = nullptr;
    s_Pet = RegisterClass("LateSubclasses.dll", "Late", "IGroomed");
    // The interface flag is set at once, while the base and the interface of Cat have to wait for
    // its description.
    s_Pet->flags |= kTypeInterface;
    Class* cat = RegisterClass("LateSubclasses.dll", "Late", "Cat");
    cat->parentGetter = &ClassOf<Object>;
    cat->describe = [](Class* klass) { klass->interfaces.push_back(s_Pet); };
    // The second round asks what has just been answered and must get the same result from the
    // remembered answers. Until the description even Object is no base of Cat.
    for (int asked = 0; asked < 2; ++asked)
    {
        EXPECT_FALSE(IsSubclassOf(cat, s_Pet)) << asked;
        EXPECT_FALSE(IsSubclassOf(cat, ClassOf<Object>())) << asked;
    }
    // Gives Cat its base and its interface, so the remembered false answers have to be dropped
    // here. If they were kept, the checks that follow would still get false.
    DescribeRegisteredClasses();
    for (int asked = 0; asked < 2; ++asked)
    {
        EXPECT_TRUE(IsSubclassOf(cat, s_Pet)) << asked;
        EXPECT_TRUE(IsSubclassOf(cat, ClassOf<Object>())) << asked;
        EXPECT_FALSE(IsSubclassOf(s_Pet, cat)) << asked;
    }
    // An array class made after the answers about its item class still converts.
    EXPECT_TRUE(IsSubclassOf(ArrayClass(cat, 1), ArrayClass(ClassOf<Object>(), 1)));
}

TEST_F(ClassTests, ParameterAttributesKeepTheirTextAndAreMadeByTheirConstructor)
{
    // Overloads are told apart by the full names of their parameter types, joined by commas
    // without spaces. An empty text means no parameters, and a list that fits no overload gives
    // null.
    Method* addLegs = MethodBySignature(ClassOf<Animal>(), "AddLegs", "System.Int32");
    Method* addLegsTwice = MethodBySignature(ClassOf<Animal>(), "AddLegs", "System.Int32,System.Int32");
    ASSERT_NE(addLegs, nullptr);
    ASSERT_NE(addLegsTwice, nullptr);
    EXPECT_NE(addLegs, addLegsTwice);
    EXPECT_EQ(MethodBySignature(ClassOf<Animal>(), "AddLegs", "System.String"), nullptr);
    EXPECT_EQ(MethodBySignature(ClassOf<Animal>(), "Speak", ""), &ClassOf<Animal>()->methods[1]);
    EXPECT_EQ(MethodParameterList(addLegsTwice), "System.Int32,System.Int32");

    // The test image's table ran once, after description, however often description is asked for.
    DescribeRegisteredClasses();
    EXPECT_EQ(TestAttributeTableRuns(), 1);
    Class* text = ClassOf<TestTextAttribute>();
    const ParameterAttribute* found = FindParameterAttribute(addLegs, 0, text);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->argument, "legs");
    // A base class of the attribute matches here too. The attribute sits on parameter 0 of this
    // one overload, so neither the other overload nor index 1 has it.
    EXPECT_TRUE(MethodParamHasAttribute(addLegs, 0, ClassOf<Attribute>()));
    EXPECT_FALSE(MethodParamHasAttribute(addLegs, 0, ClassOf<TestMarkerAttribute>()));
    EXPECT_FALSE(MethodParamHasAttribute(addLegsTwice, 0, text));
    EXPECT_FALSE(MethodParamHasAttribute(addLegs, 1, text));

    // The stored argument, legs, is passed to the attribute's constructor and comes back as the
    // object's text member.
    auto* made = static_cast<TestTextAttribute*>(NewParameterAttributeObject(addLegs, 0, text));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->klass, text);
    EXPECT_EQ(StringToUtf8(made->text), "legs");
    EXPECT_NE(NewParameterAttributeObject(addLegs, 0, text), made); // a new object each time
    EXPECT_EQ(NewParameterAttributeObject(addLegsTwice, 1, text), nullptr);
    // In the metadata text a parameter's attributes stand on the line straight after their method.
    // The two asserts stop the test before an end iterator would be dereferenced.
    const std::vector<std::string> lines = MetadataLines();
    auto method = std::find(lines.begin(), lines.end(),
                            "method AddLegs flags 0x6 slot -1 returns System.Int32 (System.Int32) [Tests.TestMarkerAttribute]");
    ASSERT_NE(method, lines.end());
    ASSERT_NE(method + 1, lines.end());
    EXPECT_EQ(*(method + 1), "param 0 [Tests.TestTextAttribute(\"legs\")]");

    // Refused: no attribute, no method, a parameter the method does not have. Repeats change nothing.
    EXPECT_FALSE(AddParameterAttribute(addLegs, 0, nullptr, "x"));
    EXPECT_FALSE(AddParameterAttribute(nullptr, 0, text, "x"));
    EXPECT_FALSE(AddParameterAttribute(addLegs, 1, text, "x"));
    EXPECT_FALSE(AddParameterAttribute(addLegs, -1, text, "x"));
    // Adding an attribute that is already there returns true and leaves the list at its size, so
    // true does not mean that something was added.
    EXPECT_TRUE(AddParameterAttribute(addLegs, 0, text, "legs"));
    EXPECT_EQ(addLegs->paramAttributes.at(0).size(), 1u);
    EXPECT_FALSE(AddMethodAttribute(addLegs, nullptr));
    const size_t marks = addLegs->attributeClasses.size();
    EXPECT_TRUE(AddMethodAttribute(addLegs, ClassOf<TestMarkerAttribute>()));
    EXPECT_EQ(addLegs->attributeClasses.size(), marks);
}

TEST_F(ClassTests, AMethodAttributeObjectNeedsAConstructorOfItsArity)
{
    Method* addLegs = MethodBySignature(ClassOf<Animal>(), "AddLegs", "System.Int32");
    ASSERT_NE(addLegs, nullptr);
    // The marker registers no constructor: nothing is made, and the log says why.
    EXPECT_EQ(NewMethodAttributeObject(addLegs, ClassOf<TestMarkerAttribute>()), nullptr);
    // AddLegs has the text attribute on its parameter, not on the method itself, and this call
    // passes no text for the constructor.
    EXPECT_EQ(NewMethodAttributeObject(addLegs, ClassOf<TestTextAttribute>()), nullptr);
}

// A frame's source place in a stack trace is named from the project's root, as log lines name
// source files; a frame without one has none.
TEST_F(ClassTests, StackTracesNameSourcePlacesFromTheProjectsRoot)
{
    const Method* speak = FindMethod(ClassOf<Dog>(), "Speak", 0).method;
    ASSERT_NE(speak, nullptr);
    std::string trace;
    {
        // A frame is on the stack for as long as it is in scope, so the trace is taken inside the
        // block and kept as plain text.
        ManagedFrame outer(speak);
        ManagedFrame inner(speak, __FILE__, 42);
        trace = FormatStackTrace(CaptureStack(0));
    }
    const std::string frame = "  at " + ClassFullName(ClassOf<Dog>()) + ".Speak ()";
    // The newest frame, inner, comes first and carries the 42 passed to it. Whatever path __FILE__
    // has before tests/ must not appear, and outer, which has no source place, gets no brackets.
    EXPECT_EQ(trace, frame + " [tests/platform/tressel/ClassTests.cpp:42]\n" + frame + "\n");
}
