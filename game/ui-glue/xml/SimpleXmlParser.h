#pragma once
// SimpleXmlParser: the game's own non-validating XML reader. It walks UTF-8 text and reports
// tags, text, ignorable whitespace and processing instructions to an XmlContentHandler. No
// document type declarations and no entities beyond the five predefined ones; namespace
// prefixes are part of names. Syntax errors throw XmlParseError with the line and column
// reached; documents larger than kMaxDocumentBytes or nested deeper than kMaxDepth are refused.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Game
{
class XmlParseError : public std::runtime_error
{
public:
    XmlParseError(const std::string& message, int32_t line, int32_t column);
    const std::string& Message() const { return message; }

    int32_t Line;
    int32_t Column;

private:
    std::string message;
};

// Attributes of one start tag in document order; the parser allows duplicate names.
class XmlAttributeList
{
public:
    size_t Count() const { return names.size(); }
    bool IsEmpty() const { return names.empty(); }
    const std::string& GetName(size_t i) const { return names.at(i); }
    const std::string& GetValue(size_t i) const { return values.at(i); }
    // First match; null when there is none.
    const std::string* GetValue(std::string_view name) const;
    const std::vector<std::string>& GetNames() const { return names; }
    const std::vector<std::string>& GetValues() const { return values; }
    void Clear();
    void Add(std::string name, std::string value);

private:
    std::vector<std::string> names;
    std::vector<std::string> values;
};

class SimpleXmlParser;

class XmlContentHandler
{
public:
    virtual ~XmlContentHandler() = default;
    virtual void OnStartParsing(SimpleXmlParser& parser) = 0;
    virtual void OnEndParsing(SimpleXmlParser& parser) = 0;
    virtual void OnStartTag(const std::string& name, const XmlAttributeList& attributes) = 0;
    virtual void OnEndTag(const std::string& name) = 0;
    virtual void OnProcessingInstruction(const std::string& target, const std::string& text) = 0;
    virtual void OnChars(const std::string& text) = 0;
    virtual void OnIgnorableWhitespace(const std::string& text) = 0;
};

class SimpleXmlParser
{
public:
    static constexpr size_t kMaxDocumentBytes = 16u * 1024u * 1024u;
    static constexpr size_t kMaxDepth = 256;

    virtual ~SimpleXmlParser() = default;

    void Parse(std::string_view text, XmlContentHandler& handler);

    int32_t GetLine() const { return line; }
    int32_t GetColumn() const { return column; }

    // Name characters by Unicode category (exposed for the tests).
    static bool IsNameChar(int32_t c, bool first);

private:
    int32_t Peek();
    int32_t Read();
    int32_t DecodeAt(size_t at, size_t& length) const;
    [[noreturn]] void Fail(const std::string& message) const;
    [[noreturn]] void FailUnexpectedEnd() const;
    static bool IsWhitespace(int32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    void SkipWhitespaces(bool required);
    std::string ReadName();
    void Expect(int32_t c);
    std::string ReadUntil(int32_t stop, bool references);
    void ReadReference();
    void ReadContent();
    void ReadCharacters();
    void ReadAttribute();
    void ReadCdataSection();
    void ReadComment();
    void HandleBufferedContent();
    void Reset();

    XmlContentHandler* handler = nullptr;
    std::string_view input;
    size_t position = 0;
    std::vector<std::string> openTags;
    std::string textBuffer;
    bool whitespaceOnly = false;
    XmlAttributeList attributes;
    int32_t line = 1;
    int32_t column = 0;
};

void AppendUtf8(std::string& out, int32_t codePoint);
} // namespace Game
