#pragma once
// Property lists: the typed values (strings, numbers, booleans, dates, data,
// arrays and dictionaries) that user defaults, the bundle's "Info.plist" and
// provisioning profiles are made of, read from and written as XML.
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

class PlistValue
{
public:
    enum Type
    {
        kString,
        kInteger,
        kReal,
        kBoolean,
        kDate,
        kData,
        kArray,
        kDictionary,
    };
    typedef std::vector<PlistValue> Array;
    typedef std::map<std::string, PlistValue> Dictionary;

    PlistValue();  // an empty string
    static PlistValue String(std::string text);
    static PlistValue Integer(int64_t value);
    static PlistValue Real(double value);
    static PlistValue Boolean(bool value);
    static PlistValue Date(std::string isoText);
    static PlistValue Data(std::vector<uint8_t> bytes);
    static PlistValue MakeArray(Array items = {});
    static PlistValue MakeDictionary(Dictionary entries = {});

    Type GetType() const { return m_Type; }
    bool Is(Type type) const { return m_Type == type; }

    // Each answers null when the value is of another type.
    const std::string* AsString() const;  // strings and dates
    const int64_t* AsInteger() const;
    const double* AsReal() const;
    const bool* AsBoolean() const;
    const std::vector<uint8_t>* AsData() const;
    const Array* AsArray() const;
    Array* AsArray();
    const Dictionary* AsDictionary() const;
    Dictionary* AsDictionary();

    // The entry of a dictionary, or null (also for values that are no dictionary).
    const PlistValue* Find(const std::string& key) const;

    bool operator==(const PlistValue& other) const;

private:
    typedef std::variant<std::string, int64_t, double, bool, std::vector<uint8_t>, Array, Dictionary> Storage;
    PlistValue(Type type, Storage storage);

    Type m_Type;
    Storage m_Storage;
};

// Parses an XML property list (a "plist" root holding one value, or the value
// itself). External entities and documents are never loaded. On failure the
// error text says what is wrong and false is returned.
bool ParsePropertyList(const char* bytes, size_t length, PlistValue& out, std::string& error);

// The XML text of a property list with a "plist" root, version 1.0. A string
// or key that XML cannot carry (control characters, bytes that are not UTF-8)
// is written in base64 with the attribute format="base64", which the parser
// reads back.
std::string WritePropertyList(const PlistValue& value);
