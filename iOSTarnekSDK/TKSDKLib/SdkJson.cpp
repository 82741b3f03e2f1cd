#include "iOSTarnekSDK/TKSDKLib/SdkJson.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace TKSDKLib
{
namespace
{
void Indent(std::string& out, int level)
{
    out.append(size_t(level) * 2, ' ');
}

void WritePretty(const Json& value, int level, std::string& out)
{
    if (value.is_object())
    {
        if (value.empty())
        {
            out += "{}";
            return;
        }
        out += "{\n";
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it)
        {
            if (!first)
                out += ",\n";
            first = false;
            Indent(out, level + 1);
            out += JsonQuote(it.key());
            out += " : ";
            WritePretty(it.value(), level + 1, out);
        }
        out += "\n";
        Indent(out, level);
        out += "}";
    }
    else if (value.is_array())
    {
        if (value.empty())
        {
            out += "[]";
            return;
        }
        out += "[\n";
        bool first = true;
        for (const Json& item : value)
        {
            if (!first)
                out += ",\n";
            first = false;
            Indent(out, level + 1);
            WritePretty(item, level + 1, out);
        }
        out += "\n";
        Indent(out, level);
        out += "]";
    }
    else if (value.is_string())
        out += JsonQuote(value.get<std::string>());
    else
        out += value.dump();
}
} // namespace

std::string JsonQuote(const std::string& text)
{
    std::string quoted = Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
    // The platform writer escapes the solidus as well.
    std::string out;
    out.reserve(quoted.size());
    for (char c : quoted)
    {
        if (c == '/')
            out += "\\/";
        else
            out += c;
    }
    return out;
}

std::string PrettyJsonLine(const Json& value)
{
    std::string out;
    WritePretty(value, 0, out);
    std::string line;
    line.reserve(out.size());
    for (char c : out)
        if (c != '\n')
            line += c;
    return line;
}

Json JsonFromPlist(const PlistValue& value)
{
    switch (value.GetType())
    {
    case PlistValue::kString:
    case PlistValue::kDate:
        return *value.AsString();
    case PlistValue::kInteger:
        return *value.AsInteger();
    case PlistValue::kReal:
        return *value.AsReal();
    case PlistValue::kBoolean:
        return *value.AsBoolean();
    case PlistValue::kData:
        return Json::binary(*value.AsData());
    case PlistValue::kArray:
    {
        Json out = Json::array();
        for (const PlistValue& item : *value.AsArray())
            out.push_back(JsonFromPlist(item));
        return out;
    }
    case PlistValue::kDictionary:
    {
        Json out = Json::object();
        for (const auto& [key, item] : *value.AsDictionary())
            out[key] = JsonFromPlist(item);
        return out;
    }
    }
    return Json();
}

PlistValue PlistFromJson(const Json& value)
{
    if (value.is_string())
        return PlistValue::String(value.get<std::string>());
    if (value.is_boolean())
        return PlistValue::Boolean(value.get<bool>());
    if (value.is_number_integer())
        return PlistValue::Integer(value.get<int64_t>());
    if (value.is_number_unsigned())
        return PlistValue::Integer(static_cast<int64_t>(value.get<uint64_t>()));
    if (value.is_number_float())
        return PlistValue::Real(value.get<double>());
    if (value.is_binary())
        return PlistValue::Data(std::vector<uint8_t>(value.get_binary().begin(), value.get_binary().end()));
    if (value.is_array())
    {
        PlistValue::Array items;
        for (const Json& item : value)
            items.push_back(PlistFromJson(item));
        return PlistValue::MakeArray(std::move(items));
    }
    if (value.is_object())
    {
        PlistValue::Dictionary entries;
        for (auto it = value.begin(); it != value.end(); ++it)
            if (!it.value().is_null())
                entries[it.key()] = PlistFromJson(it.value());
        return PlistValue::MakeDictionary(std::move(entries));
    }
    return PlistValue::String(std::string());
}

bool JsonHas(const Json& object, const char* key)
{
    return object.is_object() && object.contains(key) && !object.at(key).is_null();
}

int64_t JsonInteger(const Json& object, const char* key)
{
    if (!JsonHas(object, key))
        return 0;
    const Json& v = object.at(key);
    if (v.is_number_integer())
        return v.get<int64_t>();
    if (v.is_number_unsigned())
        return static_cast<int64_t>(v.get<uint64_t>());
    if (v.is_number_float())
    {
        double d = v.get<double>();
        return std::isfinite(d) && std::fabs(d) < 9.2e18 ? static_cast<int64_t>(d) : 0;
    }
    if (v.is_boolean())
        return v.get<bool>() ? 1 : 0;
    if (v.is_string())
        return std::strtoll(v.get_ref<const std::string&>().c_str(), nullptr, 10);
    return 0;
}

std::optional<int> JsonCode(const Json& object, const char* key)
{
    if (!object.is_object() || !object.contains(key))
        return 0;
    const Json& v = object.at(key);
    constexpr int64_t kLow = std::numeric_limits<int>::min(), kHigh = std::numeric_limits<int>::max();
    if (v.is_number_integer())
    {
        const int64_t n = v.get<int64_t>();
        if (n >= kLow && n <= kHigh)
            return static_cast<int>(n);
        return std::nullopt;
    }
    if (v.is_number_unsigned())
    {
        const uint64_t n = v.get<uint64_t>();
        if (n <= static_cast<uint64_t>(kHigh))
            return static_cast<int>(n);
        return std::nullopt;
    }
    if (v.is_number_float())
    {
        const double d = v.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && d >= double(kLow) && d <= double(kHigh))
            return static_cast<int>(d);
        return std::nullopt;
    }
    if (!v.is_string())
        return std::nullopt;
    const std::string& text = v.get_ref<const std::string&>();
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    if (at == text.size())
        return std::nullopt;
    int64_t n = 0;
    for (; at < text.size(); ++at)
    {
        if (text[at] < '0' || text[at] > '9')
            return std::nullopt;
        n = n * 10 + (text[at] - '0');
        if (n > kHigh + 1)
            return std::nullopt;
    }
    n = negative ? -n : n;
    if (n < kLow || n > kHigh)
        return std::nullopt;
    return static_cast<int>(n);
}

std::string JsonText(const Json& object, const char* key)
{
    if (!JsonHas(object, key))
        return std::string();
    const Json& v = object.at(key);
    if (v.is_string())
        return v.get<std::string>();
    if (v.is_number_float())
    {
        double d = v.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18)
            return std::to_string(static_cast<int64_t>(d));
    }
    if (v.is_number() || v.is_boolean())
        return v.dump();
    return std::string();
}
} // namespace TKSDKLib
