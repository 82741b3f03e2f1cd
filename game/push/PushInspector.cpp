#include "game/push/PushInspector.h"

#include <cstdio>

#include "game/push/PushSerializer.h"
#include "platform/tressel/Class.h"

namespace Game::push_interface
{
namespace
{
void Indent(std::string& out, int depth) { out.append(size_t(depth) * 2, ' '); }

void AppendBytes(std::string& out, ByteArray* bytes)
{
    out += '"';
    char escape[8];
    for (uint32_t k = 0; k < bytes->length; ++k)
    {
        uint8_t b = bytes->Items()[k];
        if (b == '"' || b == '\\')
        {
            out += '\\';
            out += char(b);
        }
        else if (b >= 0x20 && b < 0x7F)
            out += char(b);
        else
        {
            std::snprintf(escape, sizeof(escape), "\\x%02X", b);
            out += escape;
        }
    }
    out += '"';
}

template <class E>
void AppendEnum(std::string& out, E value)
{
    const char* name = EnumMemberName(value);
    if (name)
        out += name;
    else
        out += "<not a member: " + std::to_string(int32_t(value)) + ">";
}

template <class M>
void DescribeMessage(std::string& out, M* message, int depth);

template <class K, class V>
void AppendValue(std::string& out, const V& value, int depth)
{
    if constexpr (std::is_same_v<K, Credential>)
        out += "<" + std::to_string(value->length) + " bytes, not shown>";
    else if constexpr (IsBytesKind<K>)
        AppendBytes(out, value);
    else if constexpr (std::is_same_v<K, Bool>)
        out += value ? "true" : "false";
    else if constexpr (KindTraits<K>::isEnum)
        AppendEnum(out, value);
    else if constexpr (KindTraits<K>::isMessage || KindTraits<K>::isRepeatedMessage)
        DescribeMessage(out, value, depth);
    else
        out += std::to_string(value);
}

template <class M>
void DescribeMessage(std::string& out, M* message, int depth)
{
    if (message == nullptr)
    {
        out += "null\n";
        return;
    }
    out += "{\n";
    ForEachFieldOf<M>(
        [&]<class F>()
        {
            using K = typename F::Kind;
            const auto& value = message->*F::kMember;
            if constexpr (IsRepeated<K>)
            {
                if (value == nullptr)
                    return;
                for (int32_t k = 0; k < value->size; ++k)
                {
                    Indent(out, depth + 1);
                    out += std::string(F::kName) + "[" + std::to_string(k) + "]: ";
                    auto item = value->items->Items()[k];
                    if constexpr (std::is_same_v<K, RepeatedBytes>)
                    {
                        if (item == nullptr)
                            out += "null";
                        else
                            AppendBytes(out, item);
                    }
                    else if constexpr (KindTraits<K>::isRepeatedMessage)
                    {
                        AppendValue<K>(out, item, depth + 1);
                        continue;
                    }
                    else
                        out += std::to_string(item);
                    out += "\n";
                }
            }
            else
            {
                bool present;
                if constexpr (KindTraits<K>::isEnum)
                    present = value != K::kDefault;
                else if constexpr (IsBytesKind<K> || KindTraits<K>::isMessage)
                    present = value != nullptr;
                else
                    present = value != 0;
                if (!present)
                    return;
                Indent(out, depth + 1);
                out += std::string(F::kName) + ": ";
                AppendValue<K>(out, value, depth + 1);
                if constexpr (!KindTraits<K>::isMessage)
                    out += "\n";
            }
        });
    tressel::protobuf::ExtensionData* unknown = message->extensionObject;
    if (unknown && unknown->length > 0)
    {
        Indent(out, depth + 1);
        out += "unknown fields (" + std::to_string(unknown->length) + " bytes):";
        char hex[4];
        for (int32_t k = 0; k < unknown->length; ++k)
        {
            std::snprintf(hex, sizeof(hex), " %02X", unknown->Data()[k]);
            out += hex;
        }
        out += "\n";
    }
    Indent(out, depth);
    out += "}\n";
}
} // namespace

std::string DescribePushValue(tressel::Object* value)
{
    if (value == nullptr)
        return "null\n";
    int32_t key = PushSerializer::GetKey(value->klass);
    std::string out;
    ForEachKeyType(
        [&]<class T>(int32_t typeKey)
        {
            if (typeKey != key)
                return;
            if constexpr (std::is_enum_v<T>)
            {
                out += std::string(EnumSchema<T>::kName) + " ";
                AppendEnum(out, *static_cast<T*>(tressel::Unbox(value)));
                out += "\n";
            }
            else
            {
                out += std::string(Schema<T>::kName) + " ";
                DescribeMessage(out, static_cast<T*>(value), 0);
            }
        });
    if (out.empty())
        out = "<" + tressel::ClassFullName(value->klass) + " is not a push type>\n";
    return out;
}
} // namespace Game::push_interface
