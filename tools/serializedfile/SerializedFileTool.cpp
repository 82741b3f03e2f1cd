// movra-serialized: dumps a serialized file (header, type-tree count, object table, externals,
// resource side files) and writes one from a short text description, so that data and
// tests never need hand-made bytes. Diagnostics (the engine's reports included) go to
// standard error; a refused file is named with the check that refused it.
//
//   movra-serialized dump FILE [--data]
//   movra-serialized write DESCRIPTION OUTPUT
//
// A description is one directive per line ('#' starts a comment; texts are quoted with
// \" \\ \n escapes):
//   version 9 | byteorder little|big | long-ids on|off | engine "2.6.3r1" | platform 9
//   trailer "text" | external "path" [type N] [guid 32-hex-digits] [note "text"]
//   typetrees N                               the type-tree count (the player reads no trees,
//                                             so none are written; N > 0 makes it report that)
//   object PATHID CLASSID [type N] [destroyed] then the object's fields, one per line:
//     int8 int16 int32 int64 uint8 uint16 uint32 uint64 float double bool VALUE...
//     string "text" (length, bytes, aligned) | align | pptr FILEID PATHID | bytes HEX
//     resource EXT HEX  (appends to OUTPUT.EXT; stores the size and the offset)
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/FileUtilities.h"
#include "base/Logging.h"
#include "tools/ToolCommandLine.h"

// The same text goes to CheckCommandLine, Usage and RefuseArguments, so a change to the arguments
// that main accepts needs only this one edit.
constexpr char kUsage[] = "usage: movra-serialized dump FILE [--data]\n"
                          "       movra-serialized write DESCRIPTION OUTPUT\n";

namespace
{
// Every engine report is a diagnostic: it goes to standard error, apart from the dump.
int DiagnosticsToStandardError(int, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    fflush(stderr);
    return 0;
}

// Runs once, from main, before either command starts. Dump asks ClassIdToName for the name of each
// object's class, so the classes are set up before a file is opened.
void InitializeClassesForTool()
{
    InitializeObjectSystem();
    RegisterAllClasses();
    InitializeClasses();
    CreateMessageRegistry();
    InitializeManagerClassIds();
    BuildMessageDispatchTables();
}

// Keeps a dumped text on one line: a newline becomes \n and other bytes below 0x20 become
// hexadecimal, a tab for example \x09. The casts to unsigned char matter where char is signed.
// Without them the bytes of a UTF-8 letter would be negative, pass the test for control characters
// and be escaped instead of printed.
std::string Quote(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else if (static_cast<unsigned char>(c) < 0x20)
            out += FormatString("\\x%02x", static_cast<unsigned char>(c));
        else
            out += c;
    }
    return out + "\"";
}

// Returns 1 with the reason on standard error, or 0 after printing the summary. Nothing reaches
// standard output until InitFromFile has accepted the file, so a refused file yields an empty dump
// rather than half of one.
int Dump(const std::string& path, bool withData)
{
    SerializedFile file;
    file.SetInspectOnly(true);
    const int64_t size = GetFileSize(path);
    if (!IsFileAtPath(path))
    {
        fprintf(stderr, "movra-serialized: no file at '%s'\n", path.c_str());
        return 1;
    }
    if (!file.InitFromFile(path, nullptr, 7168, 2, 0, 0))
    {
        // The refusal reason may be empty, in which case the plain word "refused" stands in for
        // it.
        fprintf(stderr, "movra-serialized: '%s' is not a readable serialized file: %s\n", path.c_str(),
                file.GetRefusalReason().empty() ? "refused" : file.GetRefusalReason().c_str());
        return 1;
    }
    const SerializedFileHeader& header = file.GetHeader();
    printf("file: %s (%" PRId64 " bytes)\n", path.c_str(), size);
    printf("header: metadata size %u, file size %u, version %u, data offset %u, %s-endian\n", header.metadataSize,
           header.fileSize, header.version, header.dataOffset, file.IsByteSwapped() ? "big" : "little");
    printf("engine version: %s\n", Quote(file.GetEngineVersion()).c_str());
    printf("target platform: %d\n", file.GetTargetPlatform());
    printf("long identifiers: %s\n", file.HasLongIdentifiers() ? "yes" : "no");
    printf("type trees: %u\n", file.GetTypeTreeCount());
    printf("objects: %zu\n", file.GetObjects().size());
    for (const SerializedObjectEntry& entry : file.GetObjects())
    {
        printf("  path %d class %u (%s) type %d start %u size %u%s\n", entry.pathID, entry.classID,
               ClassIdToName(entry.classID), entry.typeID, entry.byteStart, entry.byteSize,
               entry.destroyed ? " destroyed" : "");
        if (!withData)
            continue;
        // The bytes are read from the file's own source at byteStart, exactly byteSize of them,
        // and are printed as stored: a big-endian file shows its values in big-endian order.
        std::vector<uint8_t> bytes(entry.byteSize);
        ReadThroughBlocks(*file.GetSource(), bytes.data(), entry.byteStart, bytes.size());
        // Row labels count from the start of the object, not of the file. An object of 20 bytes
        // gives row 000000 with 16 bytes and row 000010 with the last 4; the test on j ends the
        // short row.
        for (size_t i = 0; i < bytes.size(); i += 16)
        {
            printf("    %06zx:", i);
            for (size_t j = i; j < i + 16 && j < bytes.size(); ++j)
                printf(" %02x", bytes[j]);
            printf("\n");
        }
    }
    printf("externals: %zu\n", file.ExternalCount());
    for (size_t i = 0; i < file.ExternalCount(); ++i)
    {
        // GetExternal counts from 0 while the printed list counts from 1.
        const ExternalFileRef& ref = file.GetExternal(i);
        printf("  %zu: %s type %d guid %08x%08x%08x%08x", i + 1, Quote(ref.path).c_str(), ref.type, ref.guid[0],
               ref.guid[1], ref.guid[2], ref.guid[3]);
        if (!ref.ignored.empty())
            printf(" note %s", Quote(ref.ignored).c_str());
        printf("\n");
    }
    printf("trailing text: %s\n", Quote(file.GetTrailingText()).c_str());
    // Side files are found by name alone: for a file "level" these are "level.resG", "level.res"
    // and "level.resS". One that does not exist is left out without a message.
    for (const char* extension : {"resG", "res", "resS"})
    {
        const std::string side = path + "." + extension;
        if (IsFileAtPath(side))
            printf("resource file: %s (%" PRId64 " bytes)\n", side.c_str(), GetFileSize(side));
    }
    return 0;
}

// Splits a line into words; quoted texts are one word with their escapes resolved.
bool Tokenize(const std::string& line, std::vector<std::string>& words, std::string& error)
{
    // A '#' starts a comment only where a word could begin, so a#b stays one word. Carriage
    // returns count as blanks, which lets descriptions with CRLF line ends through.
    words.clear();
    size_t i = 0;
    while (i < line.size())
    {
        const char c = line[i];
        if (c == '#')
            break;
        if (c == ' ' || c == '\t' || c == '\r')
        {
            ++i;
            continue;
        }
        std::string word;
        if (c == '"')
        {
            ++i;
            bool closed = false;
            while (i < line.size())
            {
                char d = line[i++];
                if (d == '"')
                {
                    closed = true;
                    break;
                }
                if (d == '\\' && i < line.size())
                {
                    const char e = line[i++];
                    d = e == 'n' ? '\n' : e == 't' ? '\t' : e == '0' ? '\0' : e;
                }
                word += d;
            }
            if (!closed)
            {
                error = "unterminated text";
                return false;
            }
            // The opening quote stays on the word as a mark that it was quoted. IsText tests for
            // it and users strip it with substr(1). It also keeps the quoted text "12" from
            // passing as the number 12. A bare word cannot carry the mark, since a leading quote
            // always takes the branch above.
            words.push_back("\"" + word);
            continue;
        }
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            word += line[i++];
        words.push_back(word);
    }
    return true;
}

bool IsText(const std::string& word)
{
    return !word.empty() && word[0] == '"';
}

// Base 0 lets the prefix choose the notation: 16, 0x10 and 020 all give 16. The whole word must be
// used up, so 12abc is refused. The empty word is refused at the top because strtoull would stop
// at its end and look successful.
bool ParseInteger(const std::string& word, int64_t& value)
{
    if (word.empty() || IsText(word))
        return false;
    // The strto functions set errno on overflow but do not clear it on success, so an older error
    // would otherwise make a good number fail.
    errno = 0;
    char* end = nullptr;
    const bool negative = word[0] == '-';
    if (negative)
        value = strtoll(word.c_str(), &end, 0);
    else
        value = static_cast<int64_t>(strtoull(word.c_str(), &end, 0));
    return errno == 0 && end != nullptr && *end == '\0';
}

// Appends to out without clearing it, so that "bytes" and "resource" can gather several words into
// one run. 0aff adds the two bytes 0A and FF; an odd number of digits is refused. When a later
// pair is bad, the earlier ones are already in out, so callers must drop it on failure.
bool ParseHex(const std::string& word, std::vector<uint8_t>& out)
{
    if (word.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < word.size(); i += 2)
    {
        char pair[3] = {word[i], word[i + 1], 0};
        char* end = nullptr;
        const long byte = strtol(pair, &end, 16);
        if (end != pair + 2)
            return false;
        out.push_back(static_cast<uint8_t>(byte));
    }
    return true;
}

// Feeds one SerializedFileWriter from description lines, in order. It keeps a reference to the
// writer, which therefore has to outlive it, and remembers between lines which object is open.
// After Line returns false the writer may hold part of the refused line, so it should not be
// written out.
class DescriptionReader
{
public:
    DescriptionReader(SerializedFileWriter& writer, const std::string& output) : m_Writer(writer), m_Output(output) {}

    // Settings are tried first and are accepted at any point, even between the fields of an
    // object, which stays open. Any other word is taken as a field of the open object. Blank and
    // comment lines give no words and succeed.
    bool Line(int number, const std::string& text)
    {
        m_LineNumber = number;
        std::vector<std::string> w;
        std::string error;
        if (!Tokenize(text, w, error))
            return Fail(error);
        if (w.empty())
            return true;
        const std::string& d = w[0];
        if (d == "version")
            return Unsigned(w, 1, m_Writer.version);
        if (d == "byteorder")
        {
            if (w.size() != 2 || (w[1] != "little" && w[1] != "big"))
                return Fail("byteorder takes little or big");
            // Put consults this flag at the moment it stores a value, so "byteorder" has to come
            // before the first object's fields. Values stored earlier keep the order they were
            // given.
            m_Writer.bigEndian = w[1] == "big";
            return true;
        }
        if (d == "long-ids")
        {
            if (w.size() != 2 || (w[1] != "on" && w[1] != "off"))
                return Fail("long-ids takes on or off");
            m_Writer.longIdentifiers = w[1] == "on";
            return true;
        }
        if (d == "engine")
            return Text(w, 1, m_Writer.engineVersion);
        if (d == "platform")
            return Unsigned(w, 1, m_Writer.targetPlatform);
        if (d == "trailer")
            return Text(w, 1, m_Writer.trailingText);
        if (d == "external")
            return External(w);
        if (d == "typetrees")
            return TypeTrees(w);
        if (d == "object")
            return BeginObject(w);
        if (m_Object < 0)
            return Fail("'" + d + "' outside an object");
        return Field(w);
    }

private:
    bool Fail(const std::string& message)
    {
        fprintf(stderr, "movra-serialized: line %d: %s\n", m_LineNumber, message.c_str());
        return false;
    }
    // "at" is the index of the value and also fixes the length of the line: with 1, the line must
    // have exactly two words, so surplus words are refused. The range is checked in 64 bits before
    // the narrowing cast.
    bool Unsigned(const std::vector<std::string>& w, size_t at, uint32_t& out)
    {
        int64_t value = 0;
        if (w.size() != at + 1 || !ParseInteger(w[at], value) || value < 0 || value > UINT32_MAX)
            return Fail("'" + w[0] + "' takes one unsigned number");
        out = static_cast<uint32_t>(value);
        return true;
    }
    bool Text(const std::vector<std::string>& w, size_t at, std::string& out)
    {
        if (w.size() != at + 1 || !IsText(w[at]))
            return Fail("'" + w[0] + "' takes one quoted text");
        out = w[at].substr(1);
        return true;
    }
    bool External(const std::vector<std::string>& w)
    {
        if (w.size() < 2 || !IsText(w[1]))
            return Fail("external takes a quoted path");
        ExternalFileRef ref;
        ref.path = w[1].substr(1);
        // Options are read as name and value. A name left without a value never enters the loop
        // and is caught by the parity test after it: external "a" type 1 guid has five words, an
        // odd number.
        for (size_t i = 2; i + 1 < w.size(); i += 2)
        {
            int64_t value = 0;
            std::vector<uint8_t> guid;
            if (w[i] == "type" && ParseInteger(w[i + 1], value))
                ref.type = static_cast<int32_t>(value);
            else if (w[i] == "note" && IsText(w[i + 1]))
                ref.ignored = w[i + 1].substr(1);
            else if (w[i] == "guid" && ParseHex(w[i + 1], guid) && guid.size() == 16)
            {
                // Packs the digits most significant first: a guid beginning 00112233 gives guid[0]
                // = 0x00112233, which Dump prints with %08x as the same digits. The first byte is
                // cast because shifting it by 24 as an int could reach the sign bit.
                for (int part = 0; part < 4; ++part)
                    ref.guid[part] = (static_cast<uint32_t>(guid[4 * part]) << 24) | (guid[4 * part + 1] << 16) |
                                     (guid[4 * part + 2] << 8) | guid[4 * part + 3];
            }
            else
                return Fail("bad external option '" + w[i] + "'");
        }
        if (w.size() % 2 != 0)
            return Fail("external options come in pairs");
        m_Writer.externals.push_back(ref);
        return true;
    }
    bool TypeTrees(const std::vector<std::string>& w)
    {
        int64_t count = 0;
        if (w.size() != 2 || !ParseInteger(w[1], count) || count < 0 || count > 0xFFFFFFFFll)
            return Fail("typetrees takes a count");
        m_Writer.typeTreeCount = static_cast<uint32_t>(count);
        return true;
    }
    // Adds the object with empty data and makes it the target of the field lines that follow. An
    // object needs no closing line; the next "object" simply takes over.
    bool BeginObject(const std::vector<std::string>& w)
    {
        int64_t pathID = 0;
        int64_t classID = 0;
        if (w.size() < 3 || !ParseInteger(w[1], pathID) || !ParseInteger(w[2], classID) || classID < 0 ||
            classID > 0xFFFF)
            return Fail("object takes a path ID and a class identifier");
        // The reference is used only until the options are read. Later lines reach the object
        // through its index, because a reference could be left dangling when another object makes
        // the list grow.
        SerializedFileWriterObject& object = m_Writer.AddObject(pathID, static_cast<int32_t>(classID), {});
        for (size_t i = 3; i < w.size(); ++i)
        {
            int64_t value = 0;
            if (w[i] == "destroyed")
                object.destroyed = 1;
            else if (w[i] == "type" && i + 1 < w.size() && ParseInteger(w[i + 1], value))
                object.typeID = static_cast<int32_t>(value), ++i;
            else
                return Fail("bad object option '" + w[i] + "'");
        }
        m_Object = static_cast<int>(m_Writer.objects.size()) - 1;
        return true;
    }
    // Appends the value's raw bytes, swapped when the file is big-endian; this takes the host to
    // be little-endian. The type T alone decides how many bytes are written, so callers cast to
    // the stored width. The 32-bit value 1 becomes 01 00 00 00, or 00 00 00 01 when swapped.
    template <class T>
    void Put(T value)
    {
        if (m_Writer.bigEndian)
            SwapEndianBytes(value);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        Data().insert(Data().end(), p, p + sizeof(T));
    }
    // Valid only while an object is open; Line makes sure of that before it calls Field.
    std::vector<uint8_t>& Data() { return m_Writer.objects[static_cast<size_t>(m_Object)].data; }
    // Pads with zeros to a multiple of 4 counted from the start of the object's data. Data already
    // aligned, or empty, gains nothing.
    void Align()
    {
        while (Data().size() % 4 != 0)
            Data().push_back(0);
    }
    // Stores each word of the line as a T, so "int16 1 2 3" adds six bytes. The limits are checked
    // before the cast, as it would otherwise turn 300 into 44 for uint8. Maximum is unsigned and
    // is compared only with values of zero or more, since a negative one would convert to a huge
    // number.
    template <class T>
    bool Integers(const std::vector<std::string>& w, int64_t minimum, uint64_t maximum)
    {
        if (w.size() < 2)
            return Fail("'" + w[0] + "' needs a value");
        for (size_t i = 1; i < w.size(); ++i)
        {
            int64_t value = 0;
            if (!ParseInteger(w[i], value) || value < minimum ||
                (value >= 0 && static_cast<uint64_t>(value) > maximum))
                return Fail("'" + w[i] + "' is not a valid " + w[0] + " value");
            Put(static_cast<T>(value));
        }
        return true;
    }
    // strtod must use the whole word. A quoted text fails as well, because its leading quote stops
    // the conversion at once. For float the value is parsed as a double and then narrowed.
    template <class T>
    bool Reals(const std::vector<std::string>& w)
    {
        if (w.size() < 2)
            return Fail("'" + w[0] + "' needs a value");
        for (size_t i = 1; i < w.size(); ++i)
        {
            char* end = nullptr;
            const double value = strtod(w[i].c_str(), &end);
            if (end == w[i].c_str() || *end != '\0')
                return Fail("'" + w[i] + "' is not a number");
            Put(static_cast<T>(value));
        }
        return true;
    }
    bool Field(const std::vector<std::string>& w)
    {
        const std::string& d = w[0];
        if (d == "int8")
            return Integers<int8_t>(w, INT8_MIN, INT8_MAX);
        if (d == "uint8")
            return Integers<uint8_t>(w, 0, UINT8_MAX);
        if (d == "int16")
            return Integers<int16_t>(w, INT16_MIN, INT16_MAX);
        if (d == "uint16")
            return Integers<uint16_t>(w, 0, UINT16_MAX);
        if (d == "int32")
            return Integers<int32_t>(w, INT32_MIN, INT32_MAX);
        if (d == "uint32")
            return Integers<uint32_t>(w, 0, UINT32_MAX);
        if (d == "int64")
            return Integers<int64_t>(w, INT64_MIN, INT64_MAX);
        if (d == "uint64")
            return Integers<uint64_t>(w, 0, UINT64_MAX);
        // Stored as one byte that may only be 0 or 1. No padding follows, so a description that
        // needs it adds its own "align".
        if (d == "bool")
            return Integers<uint8_t>(w, 0, 1);
        if (d == "float")
            return Reals<float>(w);
        if (d == "double")
            return Reals<double>(w);
        if (d == "align")
        {
            Align();
            return true;
        }
        if (d == "string")
        {
            std::string text;
            if (!Text(w, 1, text))
                return false;
            // The length counts bytes, not characters, and excludes the padding. For "hello" the
            // length takes 4 bytes and the text 5, and Align adds 3 to reach 12 if the string
            // started on a multiple of 4.
            Put(static_cast<int32_t>(text.size()));
            Data().insert(Data().end(), text.begin(), text.end());
            Align();
            return true;
        }
        if (d == "pptr")
        {
            int64_t fileID = 0;
            int64_t pathID = 0;
            if (w.size() != 3 || !ParseInteger(w[1], fileID) || !ParseInteger(w[2], pathID))
                return Fail("pptr takes a file ID and a path ID");
            Put(static_cast<int32_t>(fileID));
            Put(static_cast<int32_t>(pathID));
            return true;
        }
        if (d == "bytes")
        {
            std::vector<uint8_t> bytes;
            for (size_t i = 1; i < w.size(); ++i)
            {
                if (!ParseHex(w[i], bytes))
                    return Fail("'" + w[i] + "' is not hexadecimal");
            }
            Data().insert(Data().end(), bytes.begin(), bytes.end());
            return true;
        }
        if (d == "resource")
        {
            std::vector<uint8_t> bytes;
            if (w.size() < 2 || (w[1] != "resG" && w[1] != "res" && w[1] != "resS"))
                return Fail("resource takes resG, res or resS and hexadecimal bytes");
            for (size_t i = 2; i < w.size(); ++i)
            {
                if (!ParseHex(w[i], bytes))
                    return Fail("'" + w[i] + "' is not hexadecimal");
            }
            // The side file grows as soon as the line is read, so the stored offset depends on the
            // order of the resource lines. Write removes the old side files before the first line;
            // otherwise offsets would continue behind the bytes of the previous run.
            const int64_t offset = AppendToResourceFile(m_Output, w[1], bytes);
            if (offset < 0)
                return Fail("cannot write the resource file");
            Put(static_cast<int32_t>(bytes.size()));
            Put(static_cast<int32_t>(offset));
            return true;
        }
        return Fail("unknown field '" + d + "'");
    }

    SerializedFileWriter& m_Writer;
    std::string m_Output;
    // Index of the open object in the writer's list, or -1 before the first "object" line.
    int m_Object = -1;
    int m_LineNumber = 0;
};

// Reads the description line by line, stops at the first bad line and returns 1. The output itself
// is written only once the last line has been accepted.
int Write(const std::string& descriptionPath, const std::string& output)
{
    std::string text;
    if (!ReadWholeFile(text, descriptionPath))
    {
        fprintf(stderr, "movra-serialized: cannot read '%s'\n", descriptionPath.c_str());
        return 1;
    }
    // Side files start afresh with every build of the file.
    for (const char* extension : {"resG", "res", "resS"})
        DeletePathRecursive(output + "." + extension);
    SerializedFileWriter writer;
    DescriptionReader reader(writer, output);
    size_t start = 0;
    int number = 0;
    // The test includes equality so that the text after a final newline, or an empty description,
    // still passes through as one empty line, which the reader accepts. The search finding no
    // further newline ends the loop.
    while (start <= text.size())
    {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!reader.Line(++number, line))
            return 1;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return writer.WriteToFile(output) ? 0 : 1;
}

int Usage()
{
    fputs(kUsage, stderr);
    return 2;
}
}

int main(int argc, char** argv)
{
    // A status of zero or more means the shared check has already dealt with the command line, and
    // it becomes the exit code.
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-serialized", kUsage); status >= 0)
        return status;
    if (argc < 2)
        return Usage();
    // The hook goes in before the classes are set up, so that reports made during the setup
    // already stay out of standard output.
    SetConsoleOutputHook(DiagnosticsToStandardError);
    InitializeClassesForTool();
    const std::string command = argv[1];
    // The number of arguments is part of the match: a known command with too many or too few falls
    // through to RefuseArguments.
    if (command == "dump" && (argc == 3 || (argc == 4 && strcmp(argv[3], "--data") == 0)))
        return Dump(argv[2], argc == 4);
    if (command == "write" && argc == 4)
        return Write(argv[2], argv[3]);
    return movra::tools::RefuseArguments("movra-serialized", kUsage, argc, argv, {"dump", "write"});
}
