/*
 * Turns protobuf configuration records into Lua tables, with the message types read at run time
 * from a .proto file instead of generated classes. ProtoFileParser parses that schema, loads a
 * type's data file when the type is first asked for, and keeps its messages in a cache keyed by
 * their "index" field. PushMessage then walks a message by reflection and builds nested tables
 * from it. The first script call creates the Pb2Lua singleton, whose constructor loads all
 * top-level types, so later calls for those types are served from the cache. Messages stay owned
 * by the cache; Lua receives copies of their values.
 */
#include "QuarnEngine/Quarn/LuaUtility/Pb2Lua.h"

#include <cstring>

#include <google/protobuf/compiler/parser.h>
#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/LuaUtility/HostServices.h"

namespace
{
const char kSchemaPath[] = "Configs/configuration/config_common.proto";
const char kDataFolder[] = "Configs/configuration/";
// Message types that contain themselves would convert without end.
const int kMaxDepth = 32;

lua_State* g_pPb2LuaState = nullptr;

// Parse problems end up in the file log rather than on standard error.
class LogErrorCollector : public google::protobuf::io::ErrorCollector
{
public:
    void AddError(int line, google::protobuf::io::ColumnNumber column, const std::string& message) override
    {
        // The tokenizer counts lines and columns from 0, so one is added for people reading the
        // log.
        PV::Log::Instance()->Print("proto parse error at %d:%d: %s", line + 1, column + 1, message.c_str());
    }
};
}

namespace PV
{
// A missing or empty file does not throw: it is logged and m_data stays null, so callers test for
// data before reading.
MemFile::MemFile(const std::string& path)
    : m_path(path)
{
    unsigned int size = 0;
    if (!af_ReadFileToHeap(path.c_str(), &m_data, &size) || size == 0)
    {
        // An empty file may still come with a buffer, which has to be released here because the
        // pointer is cleared next.
        if (m_data)
            af_FreeHeapBuffer(m_data);
        m_data = nullptr;
        Log::Instance()->Print("pb binary file %s not exist or it's empty!\n", path.c_str());
        return;
    }
    m_size = size;
    Log::Instance()->Print("pb binary file %s have been read %d bytes!\n", path.c_str(), static_cast<int>(size));
}

MemFile::~MemFile()
{
    if (m_data)
        af_FreeHeapBuffer(m_data);
}

// With fewer than 4 bytes left it returns 0xFFFFFFFF and does not move. Stored data could hold the
// same value, so GetMessages treats it as a bad length in either case.
uint32_t MemFile::ReadU32()
{
    if (m_size - m_pos < 4)
        return 0xFFFFFFFFu;
    uint32_t v;
    // Copied rather than cast, because record lengths vary and the position need not be a multiple
    // of 4. The bytes are taken in the machine's order.
    std::memcpy(&v, m_data + m_pos, 4);
    m_pos += 4;
    return v;
}

// All or nothing: when fewer than n bytes remain, the result is empty and the position does not
// move. An empty result also stands for n = 0, so the caller checks the length against Remaining
// first.
std::string MemFile::ReadBytes(uint32_t n)
{
    if (m_pos >= m_size || m_size - m_pos < n)
        return std::string();
    std::string s(reinterpret_cast<const char*>(m_data + m_pos), n);
    m_pos += n;
    return s;
}

ProtoFileParser::ProtoFileParser(const std::string& schemaPath, const std::string& dataFolder)
    : m_Factory(&m_Pool), m_SchemaPath(schemaPath), m_DataFolder(dataFolder)
{
}

ProtoFileParser::~ProtoFileParser()
{
    // Messages made by a dynamic factory must be gone before the factory is, so the cache is
    // emptied before the members are destroyed.
    m_Cache.clear();
}

ProtoFileParser* ProtoFileParser::Instance()
{
    static ProtoFileParser s_Parser(kSchemaPath, kDataFolder);
    return &s_Parser;
}

// Does its work once after a success. After a failure m_bParsed stays false, and the next call
// reads the file again.
bool ProtoFileParser::Parse()
{
    if (m_bParsed)
        return true;
    unsigned char* buf = nullptr;
    unsigned int size = 0;
    if (!af_ReadFileToHeap(m_SchemaPath.c_str(), &buf, &size) || size == 0)
    {
        if (buf)
            af_FreeHeapBuffer(buf);
        Log::Instance()->Print("proto file %s not exist or it's empty!\n", m_SchemaPath.c_str());
        return false;
    }
    Log::Instance()->Print("proto file %s have been read %d bytes", m_SchemaPath.c_str(), static_cast<int>(size));
    // The copy lets the file buffer go at once. ArrayInputStream does not copy its input, so text
    // has to live until parsing ends.
    std::string text(reinterpret_cast<const char*>(buf), size);
    af_FreeHeapBuffer(buf);

    google::protobuf::io::ArrayInputStream input(text.data(), static_cast<int>(text.size()));
    LogErrorCollector errors;
    google::protobuf::io::Tokenizer tokenizer(&input, &errors);
    google::protobuf::compiler::Parser parser;
    // Clears what an earlier failed attempt may have left behind.
    m_FileProto.Clear();
    if (!parser.Parse(&tokenizer, &m_FileProto))
    {
        Log::Instance()->Print("parse file %s failed!\n", m_SchemaPath.c_str());
        return false;
    }
    // The parser does not fill in a file name, yet the pool finds and stores files by name.
    if (!m_FileProto.has_name())
        m_FileProto.set_name(m_SchemaPath);
    const google::protobuf::FileDescriptor* file = m_Pool.FindFileByName(m_FileProto.name());
    if (!file)
        file = m_Pool.BuildFile(m_FileProto);
    // BuildFile returns null when the schema parses but does not link, for example when a field
    // names an unknown type.
    if (!file)
    {
        Log::Instance()->Print("parse file %s failed with reason %s!\n", m_SchemaPath.c_str(), m_FileProto.DebugString().c_str());
        return false;
    }
    m_pFile = file;
    Log::Instance()->Print("parse file %s succeed!\n", m_SchemaPath.c_str());
    m_bParsed = true;
    return true;
}

// Returns the cached map of a type, loading it on the first request. Once the schema is parsed, an
// unknown type name or a missing data file is cached as an empty map, so that file is not tried
// again.
ProtoFileParser::MessageMap& ProtoFileParser::GetMessages(const std::string& typeName)
{
    auto found = m_Cache.find(typeName);
    if (found != m_Cache.end())
        return found->second;
    // Without a schema nothing was loaded: answer empty and try again on a later call.
    if (!Parse())
    {
        static MessageMap s_Empty;
        // Callers get a reference they can modify, so the shared map is emptied before it is
        // handed out again.
        s_Empty.clear();
        return s_Empty;
    }
    MessageMap map;
    // The data file carries the bare type name, without an extension.
    MemFile data(m_DataFolder + typeName);
    const google::protobuf::Descriptor* type = m_pFile ? m_pFile->FindMessageTypeByName(typeName) : nullptr;
    const google::protobuf::Message* prototype = type ? m_Factory.GetPrototype(type) : nullptr;
    if (m_bParsed && data.HasMore() && prototype)
    {
        const google::protobuf::FieldDescriptor* indexField = type->FindFieldByName("index");
        const google::protobuf::FieldDescriptor* versionField = type->FindFieldByName("version");
        while (data.HasMore())
        {
            // A record is a 4-byte word, a 4-byte length and then the message, so a message of 10
            // bytes takes 18. The first word is skipped. With 3 stray bytes at the end both reads
            // fail, and the length check below stops the loop.
            data.ReadU32();
            if (!data.HasMore())
                break;
            uint32_t length = data.ReadU32();
            // A record longer than what is left of the file is damage, not a message.
            if (length == 0xFFFFFFFFu || length > data.Remaining())
            {
                Log::Instance()->Print("resolving pb data %s failed with reson %s\n", data.GetPath().c_str(),
                                       "record length beyond the end of the file");
                break;
            }
            std::unique_ptr<google::protobuf::Message> msg(prototype->New());
            std::string bytes = data.ReadBytes(length);
            // A record that fails to parse ends the loading, but the records before it stay in the
            // map.
            if (!msg->ParseFromString(bytes))
            {
                Log::Instance()->Print("resolving pb data %s failed with reson %s\n", data.GetPath().c_str(),
                                       msg->DebugString().c_str());
                break;
            }
            // A type needs a single-valued "index" and a "version" field to be stored; otherwise
            // the loop stops after its first record and the map stays empty. The version's value
            // is not read.
            if (!indexField || indexField->is_repeated() || !versionField)
                break;
            const google::protobuf::Reflection* refl = msg->GetReflection();
            int32_t index = 0;
            // Keys are 32-bit, so a 64-bit index keeps its low half: 4294967297 becomes 1. An
            // index of another type, such as a string, leaves the key at 0.
            switch (indexField->cpp_type())
            {
            case google::protobuf::FieldDescriptor::CPPTYPE_INT32:
                index = refl->GetInt32(*msg, indexField);
                break;
            case google::protobuf::FieldDescriptor::CPPTYPE_UINT32:
                index = static_cast<int32_t>(refl->GetUInt32(*msg, indexField));
                break;
            case google::protobuf::FieldDescriptor::CPPTYPE_INT64:
                index = static_cast<int32_t>(refl->GetInt64(*msg, indexField));
                break;
            case google::protobuf::FieldDescriptor::CPPTYPE_UINT64:
                index = static_cast<int32_t>(refl->GetUInt64(*msg, indexField));
                break;
            default:
                break;
            }
            // When two records share an index, the later one replaces the earlier.
            map[index] = std::move(msg);
        }
    }
    return m_Cache.emplace(typeName, std::move(map)).first->second;
}

// The pointer belongs to the cache and must not be deleted; null means that the type or the index
// is unknown.
const google::protobuf::Message* ProtoFileParser::GetMessage(const std::string& typeName, int32_t index)
{
    MessageMap& map = GetMessages(typeName);
    auto it = map.find(index);
    return it == map.end() ? nullptr : it->second.get();
}

// Counts the top-level types with at least one record. Types without data are cached as empty
// along the way.
int ProtoFileParser::LoadAll()
{
    if (!Parse())
        return 0;
    int loaded = 0;
    for (int i = 0; i < m_pFile->message_type_count(); i++)
        if (!GetMessages(m_pFile->message_type(i)->name()).empty())
            loaded++;
    return loaded;
}

Pb2Lua::Pb2Lua()
{
    ProtoFileParser::Instance()->LoadAll();
}

Pb2Lua* Pb2Lua::Instance()
{
    static Pb2Lua s_Instance;
    return &s_Instance;
}
}

namespace
{
// Pushes exactly one value, which the rawseti and setfield calls in PushMessage depend on. It
// covers nested messages too, by calling PushMessage again. i matters for repeated fields alone.
// An unset single field gives its protobuf default, not nil.
void PushScalar(lua_State* L, const google::protobuf::Message& msg, const google::protobuf::Reflection* refl,
                const google::protobuf::FieldDescriptor* f, int i, int depth)
{
    bool rep = f->is_repeated();
    switch (f->cpp_type())
    {
    case google::protobuf::FieldDescriptor::CPPTYPE_DOUBLE:
        lua_pushnumber(L, rep ? refl->GetRepeatedDouble(msg, f, i) : refl->GetDouble(msg, f));
        break;
    case google::protobuf::FieldDescriptor::CPPTYPE_FLOAT:
        lua_pushnumber(L, static_cast<double>(rep ? refl->GetRepeatedFloat(msg, f, i) : refl->GetFloat(msg, f)));
        break;
    case google::protobuf::FieldDescriptor::CPPTYPE_INT32:
        LuaPushInt32(L, rep ? refl->GetRepeatedInt32(msg, f, i) : refl->GetInt32(msg, f));
        break;
    // The scripts' integers are 32-bit: unsigned 32-bit fields come as their bits read signed,
    // 64-bit fields as their low 32 bits read signed.
    case google::protobuf::FieldDescriptor::CPPTYPE_UINT32:
        LuaPushInt32(L, static_cast<int32_t>(rep ? refl->GetRepeatedUInt32(msg, f, i) : refl->GetUInt32(msg, f)));
        break;
    case google::protobuf::FieldDescriptor::CPPTYPE_INT64:
        // 4294967298 arrives in Lua as 2, and 4294967295 as -1.
        LuaPushInt32(L, static_cast<int32_t>(static_cast<uint32_t>(
                            rep ? refl->GetRepeatedInt64(msg, f, i) : refl->GetInt64(msg, f))));
        break;
    case google::protobuf::FieldDescriptor::CPPTYPE_UINT64:
        LuaPushInt32(L, static_cast<int32_t>(static_cast<uint32_t>(
                            rep ? refl->GetRepeatedUInt64(msg, f, i) : refl->GetUInt64(msg, f))));
        break;
    case google::protobuf::FieldDescriptor::CPPTYPE_BOOL:
        lua_pushboolean(L, rep ? refl->GetRepeatedBool(msg, f, i) : refl->GetBool(msg, f));
        break;
    case google::protobuf::FieldDescriptor::CPPTYPE_STRING:
    {
        // The returned reference may point into scratch, so scratch has to live until the string
        // is pushed.
        std::string scratch;
        const std::string& s = rep ? refl->GetRepeatedStringReference(msg, f, i, &scratch)
                                   : refl->GetStringReference(msg, f, &scratch);
        // Whole, zero bytes included: a bytes field cut at its first zero would lose its data.
        lua_pushlstring(L, s.data(), s.size());
        break;
    }
    case google::protobuf::FieldDescriptor::CPPTYPE_ENUM:
    {
        // Scripts get an enum by its name in the schema, not by its number.
        const google::protobuf::EnumValueDescriptor* e = rep ? refl->GetRepeatedEnum(msg, f, i) : refl->GetEnum(msg, f);
        lua_pushstring(L, e ? e->name().c_str() : "");
        break;
    }
    case google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE:
        // An unset message field yields its default instance, so the script finds a table of
        // defaults. For a type that contains itself this would go on forever without the depth
        // count.
        PV::Pb2Lua::PushMessage(L, rep ? &refl->GetRepeatedMessage(msg, f, i) : &refl->GetMessage(msg, f), depth + 1);
        break;
    }
}
}

// Leaves one table on the stack whatever happens. A null message gives an empty table, so a script
// sees an unknown record as an empty table rather than nil.
void PV::Pb2Lua::PushMessage(lua_State* L, const google::protobuf::Message* msg, int depth)
{
    // Nested messages recurse while the outer tables are still on the stack, so each level
    // reserves its own slots.
    luaL_checkstack(L, 4, "not enough stack slots");
    lua_newtable(L);
    // Messages down to depth 32 are filled; one at depth 33 stays an empty table.
    if (!msg || depth > kMaxDepth)
        return;
    const google::protobuf::Descriptor* type = msg->GetDescriptor();
    const google::protobuf::Reflection* refl = msg->GetReflection();
    if (!type || !refl)
        return;
    for (int k = 0; k < type->field_count(); k++)
    {
        const google::protobuf::FieldDescriptor* f = type->field(k);
        // Group fields get no key at all in the Lua table.
        if (f->type() == google::protobuf::FieldDescriptor::TYPE_GROUP)
            continue;
        if (f->is_repeated())
        {
            // A repeated field becomes a list even with no elements, so scripts can loop over it
            // without a nil test. Protobuf element 0 lands at Lua index 1.
            lua_newtable(L);
            int n = refl->FieldSize(*msg, f);
            for (int i = 0; i < n; i++)
            {
                PushScalar(L, *msg, refl, f, i, depth);
                lua_rawseti(L, -2, i + 1);
            }
        }
        else
            PushScalar(L, *msg, refl, f, 0, depth);
        lua_setfield(L, -2, f->name().c_str());
    }
}

namespace
{
int Pb2LuaByMsgnameAndIndex(lua_State* L)
{
    size_t len = 0;
    const char* name = luaL_checklstring(L, 1, &len);
    int32_t index = LuaCheckInt32(L, 2);
    g_pPb2LuaState = L;
    // Called for its effect: the first call runs the constructor, which loads the data files.
    PV::Pb2Lua::Instance();
    const google::protobuf::Message* msg = PV::ProtoFileParser::Instance()->GetMessage(std::string(name, len), index);
    PV::Pb2Lua::PushMessage(L, msg);
    PV::Log::Instance()->Print("{[msg name: %s] [index: %d]}", name, index);
    return 1;
}

// Returns a list with keys from 1 to the number of records, so it suits types whose indices run
// from 1 without gaps. An index in that range without a record gives an empty table.
int Pb2LuaByMsgname(lua_State* L)
{
    size_t len = 0;
    const char* name = luaL_checklstring(L, 1, &len);
    g_pPb2LuaState = L;
    PV::Pb2Lua::Instance();
    PV::ProtoFileParser::MessageMap& map = PV::ProtoFileParser::Instance()->GetMessages(std::string(name, len));
    lua_newtable(L);
    int count = static_cast<int>(map.size());
    for (int i = 1; i <= count; i++)
    {
        // find leaves the cache as it is, where operator[] would insert a null message for a
        // missing index.
        auto it = map.find(i);
        PV::Pb2Lua::PushMessage(L, it == map.end() ? nullptr : it->second.get());
        lua_rawseti(L, -2, i);
    }
    return 1;
}

const luaL_Reg kPb2LuaFunctions[] = {
    {"Pb2LuaByMsgnameAndIndex", Pb2LuaByMsgnameAndIndex},
    {"Pb2LuaByMsgname", Pb2LuaByMsgname},
    {nullptr, nullptr},
};
}

// Registers the functions without touching the schema or the data files; that waits for the first
// script call.
extern "C" int luaopen_Pb2Lua(lua_State* L)
{
    g_pPb2LuaState = L;
    luaL_register(L, "Pb2Lua", kPb2LuaFunctions);
    PV::Log::Instance()->Print("===================================luaopen_Pb2Lua==========================================");
    return 1;
}
