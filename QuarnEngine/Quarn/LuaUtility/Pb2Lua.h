#pragma once
// Configuration data described by one protobuf schema in the packages, with one data file
// per message type: parsed at run time into dynamic messages keyed by their "index" field,
// and handed to Lua as plain tables by the module "Pb2Lua".
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"

namespace PV
{
class Reader
{
public:
    virtual ~Reader() = default;
    virtual uint32_t ReadU32() = 0;
    virtual std::string ReadBytes(uint32_t n) = 0;
    virtual bool HasMore() const = 0;
};

// A whole file read into memory through the package layers.
class MemFile : public Reader
{
public:
    explicit MemFile(const std::string& path);
    ~MemFile() override;
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;

    // All bits set, without moving, when fewer than 4 bytes remain.
    uint32_t ReadU32() override;
    // Empty, without moving, when fewer than n bytes remain.
    std::string ReadBytes(uint32_t n) override;
    bool HasMore() const override { return m_pos < m_size; }
    uint32_t Remaining() const { return m_size - m_pos; }
    const std::string& GetPath() const { return m_path; }

private:
    uint32_t m_pos = 0;
    uint32_t m_size = 0;
    unsigned char* m_data = nullptr;
    std::string m_path;
};

class ProtoFileParser
{
public:
    typedef std::map<int32_t, std::unique_ptr<google::protobuf::Message>> MessageMap;

    ProtoFileParser(const std::string& schemaPath, const std::string& dataFolder);
    virtual ~ProtoFileParser();

    static ProtoFileParser* Instance();

    bool Parse();
    virtual int LoadAll();
    virtual MessageMap& GetMessages(const std::string& typeName);
    virtual const google::protobuf::Message* GetMessage(const std::string& typeName, int32_t index);

    bool IsParsed() const { return m_bParsed; }

private:
    google::protobuf::DescriptorPool m_Pool;
    google::protobuf::FileDescriptorProto m_FileProto;
    google::protobuf::DynamicMessageFactory m_Factory;
    const google::protobuf::FileDescriptor* m_pFile = nullptr;
    bool m_bParsed = false;
    std::string m_SchemaPath;
    std::string m_DataFolder;
    std::map<std::string, MessageMap> m_Cache;
};

class Pb2Lua
{
public:
    Pb2Lua();
    virtual ~Pb2Lua() = default;

    static Pb2Lua* Instance();

    // Pushes a table of the message's fields; a null message pushes an empty table.
    static void PushMessage(lua_State* L, const google::protobuf::Message* msg, int depth = 0);
};
}

extern "C" int luaopen_Pb2Lua(lua_State* L);
