/*
 * Turns push messages and enumeration values into protobuf wire bytes and back, with code
 * generated at compile time from each message's field list. A keyed call picks a KeyTable entry,
 * whose function checks the object's class and passes it to the typed Write or Read. WriteBody
 * then visits the fields in list order, while ReadBody finds a field reader by tag; nested
 * messages go through the same two bodies again. KeyTable and KeyMap are shared by the keyed calls
 * and built on first use. The class slots must be set before a message is created, checked or
 * looked up.
 */
#include "game/push/PushSerializer.h"

#include <array>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"

namespace Game::push_interface
{
using tressel::Class;
using tressel::Object;

namespace
{
template <class M>
void WriteBody(M* message, ProtoWriter* writer);
template <class M>
M* ReadBody(M* message, ProtoReader* reader);

// The membership check comes before WriteInt32, so a number outside the enumeration raises an
// error and is not written as a value. The number goes out as an int32 varint, which is why both
// callers write a Varint header first.
template <class E>
void WriteEnumValue(E value, ProtoWriter* writer)
{
    if (!IsEnumMember(value))
        writer->ThrowEnumException(tressel::ClassOf<E>(), int32_t(value));
    writer->WriteInt32(int32_t(value));
}

// Reading is as strict as writing: a number that is not a member raises an error and is not kept
// as an unknown value. A member added by the sender therefore has to be known to IsEnumMember here
// before such data can be read.
template <class E>
E ReadEnumValue(ProtoReader* reader)
{
    int32_t value = reader->ReadInt32();
    if (!IsEnumMember(E(value)))
        reader->ThrowEnumException(tressel::ClassOf<E>(), value);
    return E(value);
}

// The static type of the value picks the wire call at compile time. The last branch is meant for
// bool, the one kind left after the four integers, so a further integer type needs its own branch
// or it would be written as a boolean.
template <class T>
void WriteInteger(T value, ProtoWriter* writer)
{
    if constexpr (std::is_same_v<T, int32_t>)
        writer->WriteInt32(value);
    else if constexpr (std::is_same_v<T, int64_t>)
        writer->WriteInt64(value);
    else if constexpr (std::is_same_v<T, uint32_t>)
        writer->WriteUInt32(value);
    else if constexpr (std::is_same_v<T, uint64_t>)
        writer->WriteUInt64(value);
    else
        writer->WriteBoolean(value);
}

// Has to match WriteInteger branch for branch: the wire holds just a varint with no record of its
// type, so the field's declared type alone decides how it is read.
template <class T>
T ReadInteger(ProtoReader* reader)
{
    if constexpr (std::is_same_v<T, int32_t>)
        return reader->ReadInt32();
    else if constexpr (std::is_same_v<T, int64_t>)
        return reader->ReadInt64();
    else if constexpr (std::is_same_v<T, uint32_t>)
        return reader->ReadUInt32();
    else if constexpr (std::is_same_v<T, uint64_t>)
        return reader->ReadUInt64();
    else
        return reader->ReadBoolean();
}

// WireType::String is the length-delimited form, so the body must lie between StartSubItem and
// EndSubItem. A message with nothing to write is still sent: with tag 3 it becomes the bytes 1A
// 00, and the reader can tell it from an absent one. A null item, possible as a list element,
// raises an error.
template <class S>
void WriteSubMessage(int tag, S* item, ProtoWriter* writer)
{
    writer->WriteFieldHeader(tag, WireType::String);
    if (item == nullptr)
        tressel::RaiseNullReferenceEmpty();
    tressel::protobuf::SubItemToken token = writer->StartSubItem(item);
    WriteBody(item, writer);
    writer->EndSubItem(token);
}

// Reads into `current` when there is one, so a nested message that occurs twice in the input is
// merged into one object. The token limits the inner read to this item's bytes, and EndSubItem
// must follow before the outer message is read on.
template <class S>
S* ReadSubMessage(S* current, ProtoReader* reader)
{
    tressel::protobuf::SubItemToken token = reader->StartSubItem();
    S* item = ReadBody(current, reader);
    reader->EndSubItem(token);
    return item;
}

// A list that a message made without its constructor lacks is created on first use.
template <class K, class M>
StorageOf<K> EnsureList(StorageOf<K>& slot)
{
    if (slot == nullptr)
        slot = tressel::NewList<typename K::Element>();
    return slot;
}

// Writes one field, with the branch chosen at compile time from its kind. Single values equal to
// their default are left out, so reading the bytes into an existing message does not reset such a
// field: if the target holds 5 and the source held 0, the target keeps 5.
template <class F, class M>
void WriteField(M* message, ProtoWriter* writer)
{
    using K = typename F::Kind;
    constexpr int tag = F::kTag;
    const auto& value = message->*F::kMember;
    if constexpr (std::is_same_v<K, Int32> || std::is_same_v<K, Int64> || std::is_same_v<K, UInt32> ||
                  std::is_same_v<K, UInt64> || std::is_same_v<K, Bool>)
    {
        if (value != 0)
        {
            writer->WriteFieldHeader(tag, WireType::Varint);
            WriteInteger(value, writer);
        }
    }
    else if constexpr (KindTraits<K>::isEnum)
    {
        // The comparison is with the kind's own default, not with 0. The default is skipped before
        // the membership check, so that check applies just to values that are really sent.
        if (value != K::kDefault)
        {
            writer->WriteFieldHeader(tag, WireType::Varint);
            WriteEnumValue(value, writer);
        }
    }
    else if constexpr (IsBytesKind<K>)
    {
        if (value != nullptr)
        {
            writer->WriteFieldHeader(tag, WireType::String);
            writer->WriteBytes(value);
        }
    }
    else if constexpr (KindTraits<K>::isMessage)
    {
        if (value != nullptr)
            WriteSubMessage(tag, value, writer);
    }
    else if constexpr (std::is_same_v<K, RepeatedInt32> || std::is_same_v<K, RepeatedInt64>)
    {
        // A null list and an empty one both write nothing, so the reader cannot tell them apart.
        if (value == nullptr)
            return;
        // Elements are written unpacked, each with its own header, and zeros are kept because
        // dropping one would shift the rest. With tag 2, the list 5, 0, 7 becomes 10 05 10 00 10
        // 07.
        for (int32_t k = 0; k < value->size; ++k)
        {
            writer->WriteFieldHeader(tag, WireType::Varint);
            WriteInteger(value->items->Items()[k], writer);
        }
    }
    else if constexpr (std::is_same_v<K, RepeatedBytes>)
    {
        if (value == nullptr)
            return;
        for (int32_t k = 0; k < value->size; ++k)
        {
            writer->WriteFieldHeader(tag, WireType::String);
            writer->WriteBytes(value->items->Items()[k]);
        }
    }
    else
    {
        static_assert(KindTraits<K>::isRepeatedMessage);
        if (value == nullptr)
            return;
        for (int32_t k = 0; k < value->size; ++k)
            WriteSubMessage(tag, value->items->Items()[k], writer);
    }
}

// Runs after ReadFieldHeader has consumed the header, so the reader stands at the value. A
// repeated scalar overwrites the slot, while list kinds add to what is already there; reading into
// a filled message therefore lengthens its lists.
template <class F, class M>
void ReadField(M* message, ProtoReader* reader)
{
    using K = typename F::Kind;
    auto& slot = message->*F::kMember;
    if constexpr (std::is_same_v<K, Int32> || std::is_same_v<K, Int64> || std::is_same_v<K, UInt32> ||
                  std::is_same_v<K, UInt64> || std::is_same_v<K, Bool>)
        slot = ReadInteger<StorageOf<K>>(reader);
    else if constexpr (KindTraits<K>::isEnum)
        slot = ReadEnumValue<StorageOf<K>>(reader);
    else if constexpr (IsBytesKind<K>)
        slot = reader->AppendBytes(slot);
    else if constexpr (KindTraits<K>::isMessage)
    {
        auto* item = ReadSubMessage(slot, reader);
        if (item != nullptr)
            slot = item;
    }
    else if constexpr (std::is_same_v<K, RepeatedInt32> || std::is_same_v<K, RepeatedInt64>)
    {
        using T = typename K::Element;
        auto* list = EnsureList<K, M>(slot);
        // Both list forms are accepted, although WriteField produces just the unpacked one. The
        // wire type tells them apart: String means a packed run, anything else a single element.
        if (reader->GetWireType() == WireType::String)
        {
            // The packed form: one length-delimited run of varints.
            tressel::protobuf::SubItemToken token = reader->StartSubItem();
            while (reader->HasSubValue(WireType::Varint))
                tressel::ListAdd(list, ReadInteger<T>(reader));
            reader->EndSubItem(token);
        }
        else
            tressel::ListAdd(list, ReadInteger<T>(reader));
    }
    else if constexpr (std::is_same_v<K, RepeatedBytes>)
    {
        auto* list = EnsureList<K, M>(slot);
        // Null is passed here, not the previous item, so each occurrence starts a separate byte
        // array. The single bytes field above passes its current value instead.
        ByteArray* item = reader->AppendBytes(nullptr);
        tressel::ListAdd(list, item);
    }
    else
    {
        static_assert(KindTraits<K>::isRepeatedMessage);
        auto* list = EnsureList<K, M>(slot);
        // A null `current` makes ReadBody create a fresh message for each occurrence; passing an
        // existing element would merge two list items into one.
        typename K::Item* item = ReadSubMessage<typename K::Item>(nullptr, reader);
        tressel::ListAdd(list, item);
    }
}

// The reader's switch on the field number: one entry per tag, null in gaps.
template <class M>
using FieldReader = void (*)(M*, ProtoReader*);

template <class M, class F>
struct ReaderEntry
{
    template <size_t N>
    static constexpr void Set(std::array<FieldReader<M>, N>& table)
    {
        table[F::kTag] = &ReadField<F, M>;
    }
};
// The EndOfFields marker has no reader to store, so this version leaves the table alone and lets
// MakeReaderTable treat every list entry alike.
template <class M>
struct ReaderEntry<M, EndOfFields>
{
    template <size_t N>
    static constexpr void Set(std::array<FieldReader<M>, N>&)
    {
    }
};

// The tag is used directly as the index, hence the size of the highest tag plus one. Tags 1, 2 and
// 5 give six slots, of which 0, 3 and 4 stay null. A very high tag makes the table just as long,
// and two fields with one tag would leave only the later reader.
template <class M, class... F>
constexpr auto MakeReaderTable(FieldList<F...> fields)
{
    std::array<FieldReader<M>, MaxTag(FieldList<F...>{}) + 1> table{};
    (void)fields;
    (ReaderEntry<M, F>::Set(table), ...);
    return table;
}

// The checks run in a fixed order: null message, class, null writer, so the first of these
// problems decides which error is raised. Preserved extension data goes out after the known
// fields.
template <class M>
void WriteBody(M* message, ProtoWriter* writer)
{
    if (message == nullptr)
        tressel::RaiseNullReferenceEmpty();
    Class* expected = tressel::ClassSlot<M>::value;
    // The class must match exactly. A derived object gets past the subclass test in SerializeKeyed
    // but is refused here, because its additional fields would otherwise be lost without notice.
    if (message->klass != expected)
        ProtoWriter::ThrowUnexpectedSubtype(expected, message->klass);
    if (writer == nullptr)
        tressel::protobuf::RaiseArgumentNull("writer");
    ForEachFieldOf<M>([&]<class F>() { WriteField<F>(message, writer); });
    writer->AppendExtensionData(message);
}

// Merges the input into `message`, or into a new object when it is null, and returns the object
// used. Callers must take the result, since a null argument cannot be updated in place.
template <class M>
M* ReadBody(M* message, ProtoReader* reader)
{
    if (reader == nullptr)
        tressel::RaiseNullReferenceEmpty();
    static constexpr auto kReaders = MakeReaderTable<M>(typename Schema<M>::Fields{});
    int32_t field;
    while ((field = reader->ReadFieldHeader()) > 0)
    {
        // Creation waits for the first field, and NoteObject is called before that field is read,
        // so the reader knows the object before any nested item is reached.
        if (message == nullptr)
        {
            message = M::New();
            reader->NoteObject(message);
        }
        // The bound is tested before the slot, as a tag beyond the table must not index it. With a
        // highest tag of 5, field 9 fails the first test and field 3 in a gap the second; both go
        // to the extension data, which WriteBody writes out again.
        if (size_t(field) < kReaders.size() && kReaders[size_t(field)] != nullptr)
            kReaders[size_t(field)](message, reader);
        else
            reader->AppendExtensionData(message);
    }
    // Input without any field is still a valid message with all defaults, so an object is created
    // here as well.
    if (message == nullptr)
    {
        message = M::New();
        reader->NoteObject(message);
    }
    return message;
}

// ---- keyed dispatch ----

using SerializeFn = void (*)(Object*, ProtoWriter*);
using DeserializeFn = Object* (*)(Object*, ProtoReader*);

// Type-erased operations for one key. The functions take Object pointers so that all types fit in
// one table, and each has to check the class before it casts.
struct KeyEntry
{
    const char* name;
    // A function instead of a stored pointer, so the class slot is read when asked for and not
    // when the table is built.
    Class* (*klass)();
    SerializeFn serialize;
    DeserializeFn deserialize;
};

template <class T>
constexpr bool IsEnumType = std::is_enum_v<T>;

template <class T>
const char* KeyTypeName()
{
    if constexpr (IsEnumType<T>)
        return EnumSchema<T>::kName;
    else
        return Schema<T>::kName;
}

template <class T>
Class* KeyClass()
{
    return tressel::ClassSlot<T>::value;
}

template <class T>
void SerializeKeyed(Object* value, ProtoWriter* writer)
{
    Class* klass = tressel::ClassSlot<T>::value;
    if constexpr (IsEnumType<T>)
    {
        // An enumeration value has no null form, so null is an error here. The exact class test
        // must come before Unbox, whose result is read as a T.
        if (value == nullptr)
            tressel::RaiseNullReferenceEmpty();
        if (value->klass != klass)
            tressel::protobuf::RaiseInvalidCastOfObject(value->klass, klass);
        PushSerializer::WriteEnum<T>(*static_cast<T*>(tressel::Unbox(value)), writer);
    }
    else
    {
        // Null is let through because WriteBody raises the error for it. The subclass test
        // protects the cast to T that follows.
        if (value != nullptr && !tressel::IsSubclassOf(value->klass, klass))
            tressel::protobuf::RaiseInvalidCastOfObject(value->klass, klass);
        PushSerializer::Write<T>(static_cast<T*>(value), writer);
    }
}

template <class T>
Object* DeserializeKeyed(Object* value, ProtoReader* reader)
{
    Class* klass = tressel::ClassSlot<T>::value;
    if constexpr (IsEnumType<T>)
    {
        // For an enumeration, `value` is just checked for its class; its content is not used, and
        // the number read goes into a new box.
        if (value != nullptr && value->klass != klass)
            tressel::protobuf::RaiseInvalidCastOfObject(value->klass, klass);
        T read = PushSerializer::ReadEnum<T>(reader);
        return tressel::Box(klass, &read);
    }
    else
    {
        if (value != nullptr && !tressel::IsSubclassOf(value->klass, klass))
            tressel::protobuf::RaiseInvalidCastOfObject(value->klass, klass);
        return PushSerializer::Read<T>(static_cast<T*>(value), reader);
    }
}

// An entry's position is its type's place in KeyTypes, so reordering that list renumbers the keys.
// Names start as null and are filled in by KeyTable.
template <class... T>
constexpr std::array<KeyEntry, sizeof...(T)> MakeKeyTable(TypeList<T...>)
{
    return {KeyEntry{nullptr, &KeyClass<T>, &SerializeKeyed<T>, &DeserializeKeyed<T>}...};
}

const std::array<KeyEntry, kTypeCount>& KeyTable()
{
    static const std::array<KeyEntry, kTypeCount> table = []
    {
        // The array length follows the type list, so a list that does not match kTypeCount fails
        // to compile when the result is returned.
        auto entries = MakeKeyTable(KeyTypes{});
        ForEachKeyType([&]<class T>(int32_t key) { entries[size_t(key)].name = KeyTypeName<T>(); });
        return entries;
    }();
    return table;
}

// Built once, on first use (a function-local static: initialised under the language's
// own guard), and only read afterwards.
const std::unordered_map<const Class*, int32_t>& KeyMap()
{
    static const std::unordered_map<const Class*, int32_t> map = []
    {
        // The class pointers seen on this first call are kept for good, so the class slots need
        // their final values before the first GetKey.
        std::unordered_map<const Class*, int32_t> types(kTypeCount);
        for (int32_t key = 0; key < kTypeCount; ++key)
            types.emplace(KeyTable()[size_t(key)].klass(), key);
        return types;
    }();
    return map;
}
} // namespace

// ---- PushSerializer ----

// A failed write raises its error and leaves what it had written (a key, a header) in the output.
template <class M>
void PushSerializer::Write(M* message, ProtoWriter* writer)
{
    WriteBody(message, writer);
}

template <class M>
M* PushSerializer::Read(M* message, ProtoReader* reader)
{
    return ReadBody(message, reader);
}

// Unlike a message field, the default value is written too, so a member equal to 3 gives the bytes
// 08 03 and one equal to 0 gives 08 00.
template <class E>
void PushSerializer::WriteEnum(E value, ProtoWriter* writer)
{
    if (writer == nullptr)
        tressel::protobuf::RaiseArgumentNull("writer");
    writer->WriteFieldHeader(1, WireType::Varint);
    WriteEnumValue(value, writer);
}

// Not a full mirror of WriteEnum: it reads just the number. The caller must already have consumed
// the field 1 header, as FromBytes does.
template <class E>
E PushSerializer::ReadEnum(ProtoReader* reader)
{
    if (reader == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return ReadEnumValue<E>(reader);
}

// The template bodies exist in this unit alone, so other units can link just to the types
// instantiated here. A new enumeration needs its own line below.
#define PUSH_INSTANTIATE(Name)                                                   \
    template void PushSerializer::Write<Name>(Name*, ProtoWriter*);               \
    template Name* PushSerializer::Read<Name>(Name*, ProtoReader*);
PUSH_ALL_MESSAGES(PUSH_INSTANTIATE)
#undef PUSH_INSTANTIATE
#define PUSH_INSTANTIATE_ENUM(E)                                                  \
    template void PushSerializer::WriteEnum<E>(E, ProtoWriter*);                  \
    template E PushSerializer::ReadEnum<E>(ProtoReader*);
PUSH_INSTANTIATE_ENUM(BODY_TYPE)
PUSH_INSTANTIATE_ENUM(CMD_TYPE)
PUSH_INSTANTIATE_ENUM(DEVICE_TYPE)
PUSH_INSTANTIATE_ENUM(NET_TYPE)
PUSH_INSTANTIATE_ENUM(RET_CODE)
PUSH_INSTANTIATE_ENUM(TABLE_FIELD)
#undef PUSH_INSTANTIATE_ENUM

PushSerializer* PushSerializer::New()
{
    // No constructor call follows the allocation, because the registered CtorMethod is empty. If
    // it ever gains work, this function has to run it too.
    auto* model = static_cast<PushSerializer*>(tressel::NewObject(tressel::ClassOf<PushSerializer>()));
    tressel::CheckNotNull(model);
    return model;
}

int32_t PushSerializer::GetKey(Class* type)
{
    const auto& map = KeyMap();
    auto found = map.find(type);
    return found == map.end() ? -1 : found->second;
}

int32_t PushSerializer::GetKeyOfType(tressel::TypeObject* type)
{
    return type == nullptr ? -1 : GetKey(tressel::ClassFromSystemType(type));
}

void PushSerializer::Serialize(int32_t key, Object* value, ProtoWriter* writer)
{
    if (key < 0 || key >= kTypeCount)
        return;
    KeyTable()[size_t(key)].serialize(value, writer);
}

Object* PushSerializer::Deserialize(int32_t key, Object* value, ProtoReader* reader)
{
    if (key < 0 || key >= kTypeCount)
        return nullptr;
    return KeyTable()[size_t(key)].deserialize(value, reader);
}

ByteArray* PushSerializer::ToBytes(Object* value)
{
    tressel::CheckNotNull(value);
    // The lookup is by exact class, so an object of a derived class is refused here before a
    // writer is made.
    int32_t key = GetKey(value->klass);
    if (key < 0)
        tressel::RaiseException("System", "InvalidOperationException", "Type is not expected by this model: %s",
                                tressel::ClassFullName(value->klass).c_str());
    ProtoWriter writer;
    Serialize(key, value, &writer);
    return writer.ToArray();
}

Object* PushSerializer::FromBytes(int32_t key, const uint8_t* data, size_t size, Object* value)
{
    if (key < 0 || key >= kTypeCount)
        return nullptr;
    ProtoReader reader(data, size);
    if (!tressel::ClassIsEnum(KeyTable()[size_t(key)].klass()))
        return Deserialize(key, value, &reader);
    // An enumeration value travels as field 1; other fields are skipped.
    while (int32_t field = reader.ReadFieldHeader())
    {
        // Each field 1 replaces the result, so the last one wins. Without any, the `value` passed
        // in comes back unchanged, which is null by default.
        if (field == 1)
            value = Deserialize(key, value, &reader);
        else
            reader.SkipField();
    }
    return value;
}

// A linear scan with an exact, case-sensitive comparison, even though the key order ignores case:
// "actinfo" gives -1.
int32_t KeyOfTypeName(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int32_t key = 0; key < kTypeCount; ++key)
        if (std::strcmp(KeyTable()[size_t(key)].name, name) == 0)
            return key;
    return -1;
}

const char* TypeNameOfKey(int32_t key)
{
    return key < 0 || key >= kTypeCount ? nullptr : KeyTable()[size_t(key)].name;
}

Class* ClassOfKey(int32_t key)
{
    return key < 0 || key >= kTypeCount ? nullptr : KeyTable()[size_t(key)].klass();
}

// ---- managed registration ----

namespace
{
// Gives the static functions the instance form that the registration binds. It must stay without
// fields, because the objects are allocated as plain PushSerializer.
struct SerializerMethods : PushSerializer
{
    int32_t GetKeyMethod(tressel::TypeObject* type) { return GetKeyOfType(type); }
    void SerializeMethod(int32_t key, Object* value, ProtoWriter* writer) { Serialize(key, value, writer); }
    Object* DeserializeMethod(int32_t key, Object* value, ProtoReader* reader)
    {
        return Deserialize(key, value, reader);
    }
    void CtorMethod() {}
};

template <class M>
void DescribeMessage(tressel::ClassBuilder<M>& c)
{
    c.template Constructor<&M::Ctor>();
    ForEachFieldOf<M>(
        [&]<class F>()
        {
            using K = typename F::Kind;
            c.Field(F::kName, F::kMember);
            c.template Method<&M::template Get<F::kMember>>((std::string("get_") + F::kName).c_str());
            // Repeated fields get a getter but no setter, so registered callers change the list's
            // content and do not replace the list.
            if constexpr (!IsRepeated<K>)
                c.template Method<&M::template Set<F::kMember>>((std::string("set_") + F::kName).c_str());
        });
}

#define PUSH_REGISTER(Name)                                                                                     \
    tressel::ClassDef<Name, Extensible> s_##Name(kGameImage, kPushNamespace, #Name, &DescribeMessage<Name>);
PUSH_ALL_MESSAGES(PUSH_REGISTER)
#undef PUSH_REGISTER

tressel::ClassDef<BODY_TYPE> s_BODY_TYPE(kGameImage, kPushNamespace, "BODY_TYPE");
tressel::ClassDef<CMD_TYPE> s_CMD_TYPE(kGameImage, kPushNamespace, "CMD_TYPE");
tressel::ClassDef<DEVICE_TYPE> s_DEVICE_TYPE(kGameImage, kPushNamespace, "DEVICE_TYPE");
tressel::ClassDef<NET_TYPE> s_NET_TYPE(kGameImage, kPushNamespace, "NET_TYPE");
tressel::ClassDef<RET_CODE> s_RET_CODE(kGameImage, kPushNamespace, "RET_CODE");
tressel::ClassDef<TABLE_FIELD> s_TABLE_FIELD(kGameImage, kPushNamespace, "TABLE_FIELD");

tressel::ClassDef<PushSerializer, tressel::protobuf::TypeModel> s_PushSerializer(
    kGameImage, kPushNamespace, "PushSerializer",
    [](tressel::ClassBuilder<PushSerializer>& c)
    {
        c.Constructor<&SerializerMethods::CtorMethod>();
        c.Virtual<&SerializerMethods::GetKeyMethod>("GetKey");
        c.Virtual<&SerializerMethods::SerializeMethod>("Serialize");
        c.Virtual<&SerializerMethods::DeserializeMethod>("Deserialize");
    },
    tressel::kTypePublic | tressel::kTypeSealed);
} // namespace

// NewObject just allocates, so New has to call Ctor itself before handing the message out.
#define PUSH_DEFINE(Name)                                                                                       \
    Name* Name::New()                                                                                           \
    {                                                                                                           \
        auto* message = static_cast<Name*>(tressel::NewObject(tressel::ClassSlot<Name>::value));                 \
        tressel::CheckNotNull(message);                                                                         \
        message->Ctor();                                                                                        \
        return message;                                                                                         \
    }                                                                                                           \
    void Name::Ctor() { ConstructMessage(this); }
PUSH_ALL_MESSAGES(PUSH_DEFINE)
#undef PUSH_DEFINE

void RegisterPushMessages()
{
    tressel::protobuf::RegisterProtobufLibrary();
    // The definitions above register themselves when this unit is initialised; being
    // called keeps the unit in the program.
}
} // namespace Game::push_interface
