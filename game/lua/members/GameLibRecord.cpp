// The protocol record file: the scripts write tags and times through the writer this
// hands them and the protocols through WriteRecordProtocol; playback builds protocols of
// the live client's class; the dump turns a whole file into a text report.
#include <cmath>
#include <fstream>

#include "base/FormatString.h"
#include "game/lua/BinaryStreams.h"
#include "game/lua/LuaLog.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "platform/tressel/Registration.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/lua/members/GameLibState.h"
#include "game/net/NetSession.h"
#include "game/net/Protocol.h"
#include "game/systems/boot/GameSettings.h"

namespace Game
{
namespace
{
using namespace GameLibMembers;

// Records, plays back and reports protocols through one file under the data root. Writer and
// reader each keep a managed stream and a wrapper in GameLibState, so a script opens a direction,
// uses it over many calls and then closes it. WriteRecordProtocol and ReadProtocol must agree on
// the layout of a protocol: type, payload length, payload bytes. DumpRecordFile needs neither open
// direction, because it opens its own stream and walks the tags with DumpText. The session and
// text getters at the end touch none of this state.
const char* const kNoWriter = "GameLib.WriteRecordProtocol: no record file is open for writing";
const char* const kNoReader = "GameLib.ReadRecordProtocol: no record file is open for reading";
const char* const kEndNotLast = "GameLib.DumpRecordFile: the end record is not at the end of the file";
const char* const kFrameFormat = "frame %d at %d ms";
const char* const kGeneralFormat = "protocol %d at %d ms";
const char* const kFormat502 = "protocol 502 value %d at %d ms";
const char* const kFormat34 = "protocol 34 message %u at %d ms";
const char* const kLineSeparator = "\n";

// Built afresh on each call, so a change of data root takes effect at the next open. Writer,
// reader and dump all use this one path.
std::string RecordPath() { return DataRoot() + kRecordFileName; }

// Closes the stream of one direction, when it is open.
void CloseRecordStream(HeldObject& held)
{
    if (auto* stream = static_cast<FileStream*>(held.Get()))
    {
        // The holder is emptied before Close, so a Close that throws doesn't leave a dead stream
        // behind for the next call to find.
        held.Reset(nullptr);
        stream->Close();
    }
}

// Whole milliseconds, with the fraction dropped: 0.03125 s is 31.25 ms and gives 31. Values beyond
// the 32-bit range stick at its ends, so 3000000 s gives 2147483647.
int32_t Milliseconds(float seconds)
{
    const double ms = std::trunc(static_cast<double>(seconds) * 1000.0);
    // NaN fails both comparisons below and would reach the cast, where converting it to an integer
    // is undefined.
    if (std::isnan(ms))
        return 0;
    return static_cast<int32_t>(ms < -2147483648.0 ? -2147483648.0 : (ms > 2147483647.0 ? 2147483647.0 : ms));
}

// A record's length, checked against the bytes the file still holds.
int32_t RecordLength(BinaryReader* reader)
{
    const int32_t n = reader->ReadInt32();
    // The position is already past the length field here. In a 12-byte file with the length at
    // offset 4, four bytes remain: 4 passes and 5 raises. The check comes before ReadBytes is
    // asked for the bytes.
    if (n < 0 || n > reader->get_Length() - reader->get_Position())
        tressel::RaiseExceptionOfClass(tressel::ClassOf<EndOfStreamException>(),
                                       FormatString("A record length of %d runs past the end of the file.", n).c_str());
    return n;
}

// Reads type, length and payload in the order WriteRecordProtocol writes them. The tag before them
// and the time after them are left to the caller, and the type comes back through the reference.
QNET::NetProtocol* ReadProtocol(BinaryReader* reader, int32_t& type)
{
    type = reader->ReadInt32();
    const int32_t n = RecordLength(reader);
    LuaByteArray* bytes = reader->ReadBytes(n);
    QNET::OctetsStream* stream = QNET::OctetsStream::New(QNET::Octets::New(bytes));
    return QNET::NetProtocol::New(type, stream);
}

// Both holders are filled only after stream and writer exist. If creation throws they stay empty,
// and WriteRecordProtocol then logs an error instead of using a closed stream.
int CreateRecordFile(lua_State* L)
{
    GameLibState& state = GameLibState::Get();
    // A writer replaced while open would leak its file handle (and keep the file locked).
    CloseRecordStream(state.recordWriteStream);
    state.recordWriter.Reset(nullptr);
    FileStream* stream = FileStream::Create(RecordPath());
    BinaryWriter* writer = BinaryWriter::Over(stream);
    state.recordWriteStream.Reset(stream);
    state.recordWriter.Reset(writer);
    return LuaMarshal::PushManaged(L, writer, "BinaryWriter");
}

// Dropping the writer makes later WriteRecordProtocol calls take the error path. With nothing
// open, both steps do nothing.
int CloseRecordWriter(lua_State*)
{
    GameLibState& state = GameLibState::Get();
    state.recordWriter.Reset(nullptr);
    CloseRecordStream(state.recordWriteStream);
    return 0;
}

int FlushRecordFile(lua_State*)
{
    // The reader's stream was read whole when it opened: only the writer's has bytes to flush.
    if (auto* stream = static_cast<FileStream*>(GameLibState::Get().recordWriteStream.Get()))
        stream->Flush();
    return 0;
}

// Appends one protocol to the open record file. A type with 3 payload bytes takes 4 + 4 + 3 = 11
// bytes. For the dump to parse it, the script must write tag 1 before this call and the time as a
// float after it.
int WriteRecordProtocol(lua_State* L)
{
    auto* writer = static_cast<BinaryWriter*>(GameLibState::Get().recordWriter.Get());
    if (writer == nullptr)
    {
        LuaLog::Error(kNoWriter);
        return 0;
    }
    tressel::Object* object = ObjectArg(L, 1);
    // ObjectArg proves only that the argument is a managed object, so its class must be tested
    // before the static cast.
    if (!tressel::IsInstanceOf(object, tressel::ClassOf<QNET::NetProtocol>()))
        LuaMarshal::RaiseWithTraceback(L, std::string(kObjectError) + " (not a protocol with a payload)");
    auto* protocol = static_cast<QNET::NetProtocol*>(object);
    // A protocol without a payload is written with length 0 and no bytes, which RecordLength
    // accepts when reading back.
    LuaByteArray* bytes = protocol->payload ? protocol->payload->ToArray() : NewLuaByteArray(nullptr, 0);
    writer->WriteInt32(QNET::Protocol::CallGetType(protocol));
    writer->WriteInt32(static_cast<int32_t>(tressel::ArrayLength(bytes)));
    writer->WriteBytes(bytes);
    writer->Flush();
    return 0;
}

// Loads the whole file into memory, so reads by the script come from that copy. The stream itself
// stays held until CloseRecordReader or the next open.
int OpenRecordFile(lua_State* L)
{
    GameLibState& state = GameLibState::Get();
    // A reader replaced while open would leak its file handle (and keep the file locked).
    CloseRecordStream(state.recordReadStream);
    state.recordReader.Reset(nullptr);
    FileStream* stream = FileStream::OpenRead(RecordPath());
    BinaryReader* reader = nullptr;
    try
    {
        reader = BinaryReader::New(stream->ReadAll());
    }
    catch (...)
    {
        // No holder owns the stream yet, so this is the one place that can close it when reading
        // fails.
        stream->Close();
        throw;
    }
    state.recordReadStream.Reset(stream);
    state.recordReader.Reset(reader);
    return LuaMarshal::PushManaged(L, reader, "BinaryReader");
}

int CloseRecordReader(lua_State*)
{
    GameLibState& state = GameLibState::Get();
    state.recordReader.Reset(nullptr);
    CloseRecordStream(state.recordReadStream);
    return 0;
}

// Returns the protocol and its type, or no values after logging when no reader is open. The script
// reads the tag before this call and the time after it through the reader it got from
// OpenRecordFile.
int ReadRecordProtocol(lua_State* L)
{
    auto* reader = static_cast<BinaryReader*>(GameLibState::Get().recordReader.Get());
    if (reader == nullptr)
    {
        LuaLog::Error(kNoReader);
        return 0;
    }
    int32_t type = 0;
    QNET::NetProtocol* protocol = ReadProtocol(reader, type);
    LuaMarshal::PushManaged(L, protocol, "NetProtocol");
    ::lua_pushinteger(L, type);
    return 2;
}

// Turns the records into one line per protocol or frame. The loop ends only at tag 0 or by an
// exception, and endAtEnd tells whether tag 0 was the last thing in the file.
std::string DumpText(BinaryReader* reader, bool& endAtEnd)
{
    // The header, one integer and seven floats, doesn't appear in the report but must be consumed
    // to reach the first tag.
    reader->ReadInt32();
    for (int i = 0; i < 7; ++i)
        reader->ReadSingle();
    std::string text; // grows with the report
    int32_t frame = 0;
    for (;;)
    {
        const int32_t tag = reader->ReadInt32();
        if (tag == 0)
        {
            endAtEnd = reader->get_Position() == reader->get_Length();
            return text;
        }
        std::string line;
        if (tag == 1)
        {
            int32_t type = 0;
            QNET::NetProtocol* protocol = ReadProtocol(reader, type);
            // The time follows the payload in the file, so it is read before the type is examined.
            // Decoding the payload below uses the protocol's own stream and can't shift the record
            // reader.
            const int32_t ms = Milliseconds(reader->ReadSingle());
            if (type == 502)
                line = FormatString(kFormat502, int(protocol->payload->ReadShort()), ms);
            else if (type == 34)
            {
                // For type 34 the payload holds a nested block of bytes, whose first two bytes are
                // the message number shown.
                QNET::Octets* message = protocol->payload->ReadOctets();
                BinaryReader* bytes = BinaryReader::FromData(message->buffer->Items(), message->get_size());
                line = FormatString(kFormat34, unsigned(bytes->ReadUInt16()), ms);
            }
            else
                line = FormatString(kGeneralFormat, type, ms);
        }
        else if (tag == 2)
            line = FormatString(kFrameFormat, frame++, Milliseconds(reader->ReadSingle()));
        else
        {
            // Tag 3 carries three floats and any other remaining tag six. They are skipped without
            // a report line, and frame numbers count tag 2 records only.
            for (int i = 0; i < (tag == 3 ? 3 : 6); ++i)
                reader->ReadSingle();
            continue;
        }
        text += line;
        text += kLineSeparator;
    }
}

// The report is opened only after the whole file has parsed, so a failed parse leaves an earlier
// report untouched. A misplaced end record is logged, but the report is still written.
int DumpRecordFile(lua_State*)
{
    FileStream* stream = FileStream::OpenRead(RecordPath());
    std::string text;
    bool endAtEnd = true;
    try
    {
        BinaryReader* reader = BinaryReader::New(stream->ReadAll());
        text = DumpText(reader, endAtEnd);
    }
    catch (...)
    {
        stream->Close();
        throw;
    }
    if (!endAtEnd)
        LuaLog::Error(kEndNotLast);
    const std::string reportPath = DataRoot() + kRecordReportName;
    std::ofstream out(reportPath, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffered text and can itself fail, so the state of the stream is tested
    // only afterwards.
    out.close();
    stream->Close();
    if (!out)
        throw std::runtime_error("GameLib.DumpRecordFile: cannot write " + reportPath);
    return 0;
}

int CloseNetSession(lua_State*)
{
    NetSession::Instance().Close();
    return 0;
}

// Nil means there is no kept text, which a script can tell apart from an empty string.
// GetKeptTextB follows the same rule.
int GetKeptTextA(lua_State* L)
{
    std::string text;
    if (NetClientManager::GetKeptTextA(text))
        LuaApi::lua_pushstring(L, text);
    else
        ::lua_pushnil(L);
    return 1;
}

int GetKeptTextB(lua_State* L)
{
    std::string text;
    if (NetClientManager::GetKeptTextB(text))
        LuaApi::lua_pushstring(L, text);
    else
        ::lua_pushnil(L);
    return 1;
}

int GetClientText(lua_State* L)
{
    LuaApi::lua_pushstring(L, GameSettings::GetClientText());
    return 1;
}
} // namespace

// Scripts see the quoted names, so renaming a C++ function here changes nothing for them.
void GameLibMembers::InstallRecordMembers()
{
    LuaGameLib::Implement("CreateRecordFile", &CreateRecordFile);
    LuaGameLib::Implement("CloseRecordWriter", &CloseRecordWriter);
    LuaGameLib::Implement("FlushRecordFile", &FlushRecordFile);
    LuaGameLib::Implement("WriteRecordProtocol", &WriteRecordProtocol);
    LuaGameLib::Implement("OpenRecordFile", &OpenRecordFile);
    LuaGameLib::Implement("CloseRecordReader", &CloseRecordReader);
    LuaGameLib::Implement("CloseNetSession", &CloseNetSession);
    LuaGameLib::Implement("ReadRecordProtocol", &ReadRecordProtocol);
    LuaGameLib::Implement("DumpRecordFile", &DumpRecordFile);
    LuaGameLib::Implement("GetKeptTextA", &GetKeptTextA);
    LuaGameLib::Implement("GetKeptTextB", &GetKeptTextB);
    LuaGameLib::Implement("GetClientText", &GetClientText);
}
} // namespace Game
