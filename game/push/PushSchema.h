#pragma once
// How a push message declares its members: one line per member, (tag, name, kind),
// in an X-macro next to the class; PUSH_MESSAGE turns the list into the class's data
// members and into a Schema of field descriptors, from which templates produce the
// constructor, the writer, the reader, the managed registration and the inspector.
//
//   #define PUSH_FIELDS_GoodsInfo(F) F(1, goodsid, Int64) F(2, goodcount, Int64)
//   PUSH_MESSAGE(GoodsInfo)
//
// Kinds: Int32, Int64, UInt32, UInt64, Bool, Bytes, Credential (bytes that are never
// shown), Enum<E, default>, MessageOf<M>, RepeatedInt32, RepeatedInt64, RepeatedBytes,
// RepeatedOf<M>.
#include <cstdint>
#include <type_traits>

#include "platform/tressel/ListOps.h"
#include "platform/tressel/Protobuf.h"

namespace Game::push_interface
{
using ByteArray = tressel::ArrayOf<uint8_t>;
using tressel::List;
using tressel::protobuf::Extensible;
using tressel::protobuf::ProtoReader;
using tressel::protobuf::ProtoWriter;
using tressel::protobuf::WireType;

// The image the game's managed classes register in, and the module's namespace.
inline constexpr const char* kGameImage = "Game.dll";
inline constexpr const char* kPushNamespace = "push_interface";

// ---- member kinds ----
struct Int32
{
    using Storage = int32_t;
};
struct Int64
{
    using Storage = int64_t;
};
struct UInt32
{
    using Storage = uint32_t;
};
struct UInt64
{
    using Storage = uint64_t;
};
struct Bool
{
    using Storage = bool;
};
struct Bytes
{
    using Storage = ByteArray*;
};
// Access tokens, login keys and tickets, payment tokens: on the wire like Bytes, but
// the inspector shows their length only.
struct Credential : Bytes
{
};
template <class E, E Default = E(0)>
struct Enum
{
    using Storage = E;
    static constexpr E kDefault = Default;
};
template <class M>
struct MessageOf
{
    using Storage = M*;
    using Item = M;
};
struct RepeatedInt32
{
    using Storage = List<int32_t>*;
    using Element = int32_t;
};
struct RepeatedInt64
{
    using Storage = List<int64_t>*;
    using Element = int64_t;
};
struct RepeatedBytes
{
    using Storage = List<ByteArray*>*;
    using Element = ByteArray*;
};
template <class M>
struct RepeatedOf
{
    using Storage = List<M*>*;
    using Element = M*;
    using Item = M;
};

template <class K>
using StorageOf = typename K::Storage;

template <class K>
struct KindTraits
{
    static constexpr bool isEnum = false;
    static constexpr bool isMessage = false;
    static constexpr bool isRepeatedMessage = false;
};
template <class E, E D>
struct KindTraits<Enum<E, D>>
{
    static constexpr bool isEnum = true;
    static constexpr bool isMessage = false;
    static constexpr bool isRepeatedMessage = false;
};
template <class M>
struct KindTraits<MessageOf<M>>
{
    static constexpr bool isEnum = false;
    static constexpr bool isMessage = true;
    static constexpr bool isRepeatedMessage = false;
};
template <class M>
struct KindTraits<RepeatedOf<M>>
{
    static constexpr bool isEnum = false;
    static constexpr bool isMessage = false;
    static constexpr bool isRepeatedMessage = true;
};

template <class K>
constexpr bool IsRepeated = std::is_same_v<K, RepeatedInt32> || std::is_same_v<K, RepeatedInt64> ||
                            std::is_same_v<K, RepeatedBytes> || KindTraits<K>::isRepeatedMessage;
template <class K>
constexpr bool IsBytesKind = std::is_base_of_v<Bytes, K>;

// ---- enumerations ----
struct EnumMember
{
    const char* name;
    int32_t value;
};

// Specialised for each enumeration: its name and members in declaration order.
template <class E>
struct EnumSchema;

template <class E>
bool IsEnumMember(E value)
{
    for (const EnumMember& member : EnumSchema<E>::kMembers)
        if (member.value == int32_t(value))
            return true;
    return false;
}

template <class E>
const char* EnumMemberName(E value)
{
    for (const EnumMember& member : EnumSchema<E>::kMembers)
        if (member.value == int32_t(value))
            return member.name;
    return nullptr;
}

// ---- messages ----
// Specialised by PUSH_MESSAGE: the message's name and its field descriptors in tag order.
template <class M>
struct Schema;

// Closes a field list; its tag 0 is no field's.
struct EndOfFields
{
    static constexpr int kTag = 0;
};
template <class... F>
struct FieldList
{
};

// Calls fn.template operator()<F>() for each field descriptor, in tag order.
template <class... F, class Fn>
void ForEachField(FieldList<F...>, Fn&& fn)
{
    (
        [&]
        {
            if constexpr (!std::is_same_v<F, EndOfFields>)
                fn.template operator()<F>();
        }(),
        ...);
}

template <class M, class Fn>
void ForEachFieldOf(Fn&& fn)
{
    ForEachField(typename Schema<M>::Fields{}, fn);
}

template <class... F>
constexpr int MaxTag(FieldList<F...>)
{
    int max = 0;
    ((max = std::is_same_v<F, EndOfFields> ? max : (F::kTag > max ? F::kTag : max)), ...);
    return max;
}

template <class... F>
constexpr bool TagsAscend(FieldList<F...>)
{
    int last = 0;
    bool ascending = true;
    ((ascending = ascending && (std::is_same_v<F, EndOfFields> || F::kTag > last),
      last = std::is_same_v<F, EndOfFields> ? last : F::kTag),
     ...);
    return ascending;
}

template <auto Member>
struct MemberTraits;
template <class C, class V, V C::*Member>
struct MemberTraits<Member>
{
    using Owner = C;
    using Value = V;
};
template <auto Member>
using MemberValue = typename MemberTraits<Member>::Value;

// Accessors that the managed registration turns into get_/set_ methods.
template <class Self>
struct MessageBase : Extensible
{
    template <auto Member>
    MemberValue<Member> Get()
    {
        return static_cast<Self*>(this)->*Member;
    }
    template <auto Member>
    void Set(MemberValue<Member> value)
    {
        static_cast<Self*>(this)->*Member = value;
    }
};

// Creates the lists of the repeated members and sets enumeration members whose
// default is not 0 to their default.
template <class M>
void ConstructMessage(M* message)
{
    ForEachFieldOf<M>(
        [&]<class F>()
        {
            using K = typename F::Kind;
            auto& slot = message->*F::kMember;
            if constexpr (IsRepeated<K>)
                slot = tressel::NewList<typename K::Element>();
            else if constexpr (KindTraits<K>::isEnum)
                slot = K::kDefault;
        });
}
} // namespace Game::push_interface

#define PUSH_DECLARE_MEMBER(tag, name, ...) ::Game::push_interface::StorageOf<__VA_ARGS__> name;
#define PUSH_FIELD_DESCRIPTOR(tag, name, ...)                                                                   \
    struct name##_field                                                                                          \
    {                                                                                                            \
        static constexpr int kTag = tag;                                                                         \
        static constexpr const char* kName = #name;                                                              \
        using Kind = __VA_ARGS__;                                                                                \
        static constexpr auto kMember = &Self::name;                                                             \
    };
#define PUSH_FIELD_TYPE(tag, name, ...) name##_field,

#define PUSH_MESSAGE(Name)                                                                                       \
    struct Name : ::Game::push_interface::MessageBase<Name>                                                      \
    {                                                                                                            \
        PUSH_FIELDS_##Name(PUSH_DECLARE_MEMBER)                                                                  \
        /* A new message with its lists created and its enumeration defaults set. */                             \
        static Name* New();                                                                                      \
        void Ctor();                                                                                             \
    };                                                                                                           \
    template <>                                                                                                  \
    struct Schema<Name>                                                                                          \
    {                                                                                                            \
        using Self = Name;                                                                                       \
        static constexpr const char* kName = #Name;                                                              \
        PUSH_FIELDS_##Name(PUSH_FIELD_DESCRIPTOR) using Fields =                                                 \
            ::Game::push_interface::FieldList<PUSH_FIELDS_##Name(PUSH_FIELD_TYPE)::Game::push_interface::EndOfFields>; \
        static_assert(::Game::push_interface::TagsAscend(Fields{}), #Name ": members must be listed in tag order"); \
    };
