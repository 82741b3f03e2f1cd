#pragma once
// The binary reader and writer of the class library over memory: little-endian integers,
// IEEE floats, booleans as one byte and strings as UTF-8 after a 7-bit encoded length.
// A read past the end raises System.IO.EndOfStreamException; use after Close raises
// ObjectDisposedException.
#include <cstdint>
#include <string>

#include "game/lua/ByteArrayHandle.h"
#include "platform/tressel/CoreLibrary.h"

namespace Game
{
// System.IO.IOException and System.IO.EndOfStreamException.
struct IOException : tressel::SystemException
{
};
struct EndOfStreamException : IOException
{
};

// System.IO.FileStream over one file, opened without sharing (an exclusive lock):
// create mode truncates or creates for writing, open mode opens an existing file for
// reading. A failed open raises IOException (FileNotFoundException for a missing file).
struct FileStream : tressel::Object
{
    intptr_t handle; // the FILE*
    bool closed;

    static FileStream* Create(const std::string& path);
    static FileStream* OpenRead(const std::string& path);
    void Write(const void* data, int32_t n);
    // The whole file from its start.
    LuaByteArray* ReadAll();
    void Flush();
    void Close();
    int64_t get_Length();
};
struct FileNotFoundException : IOException
{
};

struct BinaryReader : tressel::Object
{
    LuaByteArray* buffer;
    int32_t start;
    int32_t length;
    int32_t position;
    bool closed;

    // Over the whole array, or over count bytes from index (a bad range raises).
    static BinaryReader* New(LuaByteArray* bytes);
    static BinaryReader* New(LuaByteArray* bytes, int32_t index, int32_t count);
    static BinaryReader* FromData(const void* data, int32_t size);

    bool ReadBoolean();
    uint8_t ReadByte();
    int8_t ReadSByte();
    int16_t ReadInt16();
    uint16_t ReadUInt16();
    int32_t ReadInt32();
    uint32_t ReadUInt32();
    int64_t ReadInt64();
    uint64_t ReadUInt64();
    float ReadSingle();
    double ReadDouble();
    tressel::String* ReadString();
    // Up to count bytes (fewer at the end); a negative count raises.
    LuaByteArray* ReadBytes(int32_t count);
    int32_t Read7BitEncodedInt();

    int32_t get_Position();
    // Clamped to nothing: a position outside 0..length raises ArgumentOutOfRangeException.
    void set_Position(int32_t value);
    int32_t get_Length();
    void Close() { closed = true; }

private:
    const uint8_t* Take(int32_t n);
};

struct BinaryWriter : tressel::Object
{
    LuaByteArray* buffer;
    // When set, every write goes to the file at its end and Flush flushes it.
    FileStream* stream;
    int32_t length;
    int32_t position;
    bool closed;

    static BinaryWriter* New();
    static BinaryWriter* Over(FileStream* file);

    void WriteBoolean(bool v);
    void WriteByte(uint8_t v);
    void WriteSByte(int8_t v);
    void WriteInt16(int16_t v);
    void WriteUInt16(uint16_t v);
    void WriteInt32(int32_t v);
    void WriteUInt32(uint32_t v);
    void WriteInt64(int64_t v);
    void WriteUInt64(uint64_t v);
    void WriteSingle(float v);
    void WriteDouble(double v);
    // A null text raises ArgumentNullException.
    void WriteString(tressel::String* text);
    void WriteBytes(LuaByteArray* bytes);
    void Write7BitEncodedInt(int32_t value);

    int32_t get_Position();
    void set_Position(int32_t value);
    int32_t get_Length();
    // The written bytes.
    LuaByteArray* ToArray();
    void Flush();
    void Close() { closed = true; }

private:
    void Put(const void* data, int32_t n);
};
} // namespace Game
