/*
 * Turns tables, cells and database requests into bit streams and back, and sends the client's
 * three kinds of request. Each writer has a reader that takes the same fields in the same order,
 * so the two must change together. Readers compare a count with the bits still unread before they
 * allocate for it. The client methods fill a DatabaseRequest and pass it to SendRequest, which
 * serialises it and hands it to the peer. Table and column names in requests use the 16-bit
 * StringCompressor form, while tables and cells use a 32-bit length.
 */
#include "platform/netkit/NetKitTable.h"

#include "platform/netkit/NetKitRPC.h"

namespace netkit
{
namespace
{
// Binary cells and texts are bounded so that a reader never allocates more than arrived.
const uint32_t kMaxCellBytes = 1u << 20;

// Fails before touching the output when the length is over the limit or more than what arrived. A
// length of zero succeeds without a further read.
bool ReadBoundedBytes(BitStream& in, std::string& out)
{
    uint32_t length = 0;
    if (!in.ReadUInt32(length) || length > kMaxCellBytes || static_cast<uint64_t>(length) * 8 > in.GetNumberOfUnreadBits())
        return false;
    out.assign(length, '\0');
    return length == 0 || in.ReadBytes(out.data(), length);
}

// The reader accepts at most 1,048,576 bytes, so longer content cannot be read back.
void WriteBoundedBytes(BitStream& out, const std::string& bytes)
{
    out.WriteUInt32(static_cast<uint32_t>(bytes.size()));
    out.WriteBytes(bytes.data(), bytes.size());
}
}

void TableCell::Serialize(BitStream& out) const
{
    // An empty cell is this one byte. Its type is not sent, so it comes back as NUMERIC whatever
    // it was before.
    out.WriteUInt8(isEmpty ? 1 : 0);
    if (isEmpty)
        return;
    out.WriteUInt8(static_cast<uint8_t>(type));
    if (type == NUMERIC)
        out.WriteDouble(i);
    else
        WriteBoundedBytes(out, c);
}

bool TableCell::Deserialize(BitStream& in)
{
    // Starting from a cleared cell means an empty one, or one refused at its flag or type, keeps
    // no old value.
    Clear();
    uint8_t empty = 1, kind = 0;
    if (!in.ReadUInt8(empty))
        return false;
    if (empty)
        return true;
    // Types above 2 are refused here, so the code below has only a number or a byte string to tell
    // apart.
    if (!in.ReadUInt8(kind) || kind > BINARY)
        return false;
    isEmpty = false;
    type = kind;
    if (type == NUMERIC)
        return in.ReadDouble(i);
    return ReadBoundedBytes(in, c);
}

void Table::Serialize(BitStream& out) const
{
    // The count is narrowed to 16 bits, so a table must have at most 65,535 columns to be read
    // back.
    out.WriteUInt16(static_cast<uint16_t>(columnNames.size()));
    for (size_t n = 0; n < columnNames.size(); ++n)
    {
        WriteBoundedBytes(out, columnNames[n]);
        // A column without an entry in columnTypes is sent as NUMERIC, which keeps one type byte
        // after each name.
        out.WriteUInt8(static_cast<uint8_t>(n < columnTypes.size() ? columnTypes[n] : NUMERIC));
    }
    out.WriteUInt32(static_cast<uint32_t>(rows.size()));
    for (const TableRow& row : rows)
    {
        out.WriteUInt32(row.rowId);
        // Each row carries its own cell count; neither side compares it with the number of
        // columns.
        out.WriteUInt16(static_cast<uint16_t>(row.cells.size()));
        for (const TableCell& cell : row.cells)
            cell.Serialize(out);
    }
}

bool Table::Deserialize(BitStream& in)
{
    *this = Table();
    uint16_t columns = 0;
    if (!in.ReadUInt16(columns))
        return false;
    // No check of the column count is needed up front: names are read one at a time, and the first
    // that runs out of data ends the loop.
    for (uint16_t n = 0; n < columns; ++n)
    {
        std::string name;
        uint8_t type = 0;
        if (!ReadBoundedBytes(in, name) || !in.ReadUInt8(type))
        {
            *this = Table();
            return false;
        }
        columnNames.push_back(name);
        columnTypes.push_back(type);
    }
    uint32_t count = 0;
    // Each row takes at least 48 bits: the count cannot exceed what arrived.
    if (!in.ReadUInt32(count) || static_cast<uint64_t>(count) * 48 > in.GetNumberOfUnreadBits())
    {
        *this = Table();
        return false;
    }
    for (uint32_t r = 0; r < count; ++r)
    {
        TableRow row;
        uint16_t cells = 0;
        // Each cell takes at least its 8-bit empty flag, so 100 cells need 800 unread bits before
        // the vector is resized.
        if (!in.ReadUInt32(row.rowId) || !in.ReadUInt16(cells) || static_cast<uint64_t>(cells) * 8 > in.GetNumberOfUnreadBits())
        {
            *this = Table();
            return false;
        }
        row.cells.resize(cells);
        for (TableCell& cell : row.cells)
            if (!cell.Deserialize(in))
            {
                *this = Table();
                return false;
            }
        rows.push_back(std::move(row));
    }
    return true;
}

void DatabaseRequest::Write(BitStream& out) const
{
    // The identifier decides which fields follow. A query ends after the password, an update adds
    // its mode, optional row and cells, and a removal leaves out the version but adds the row.
    out.WriteUInt8(id);
    if (id != ID_DATABASE_REMOVE_ROW)
        out.WriteBytes(version, 3);
    // Names and passwords longer than 256 bytes are shortened here without notice; Read uses the
    // same limit.
    StringCompressor::EncodeString(tableName, 256, out);
    StringCompressor::EncodeString(password, 256, out);
    if (id == ID_DATABASE_UPDATE_ROW)
    {
        // Only the low 8 bits travel, so the mode must lie between 0 and 255 to arrive unchanged.
        out.WriteUInt8(static_cast<uint8_t>(updateMode));
        // A single bit tells the reader whether a row number follows.
        out.WriteBit(hasRowId);
        if (hasRowId)
            out.WriteUInt32(rowId);
        out.WriteUInt16(static_cast<uint16_t>(cells.size()));
        for (const RowUpdateCell& cell : cells)
        {
            StringCompressor::EncodeString(cell.columnName, 256, out);
            cell.cell.Serialize(out);
        }
    }
    else if (id == ID_DATABASE_REMOVE_ROW)
        out.WriteUInt32(rowId);
}

// On failure the fields read so far stay set, unlike in Table::Deserialize, so the contents count
// only when this returns true.
bool DatabaseRequest::Read(BitStream& in)
{
    *this = DatabaseRequest();
    // Only the three request identifiers, 75 to 77, pass; the reply and error identifiers are
    // refused.
    if (!in.ReadUInt8(id) || id < ID_DATABASE_QUERY_REQUEST || id > ID_DATABASE_REMOVE_ROW)
        return false;
    if (id != ID_DATABASE_REMOVE_ROW && !in.ReadBytes(version, 3))
        return false;
    if (!StringCompressor::DecodeString(tableName, 256, in) || !StringCompressor::DecodeString(password, 256, in))
        return false;
    if (id == ID_DATABASE_REMOVE_ROW)
        return in.ReadUInt32(rowId);
    if (id == ID_DATABASE_QUERY_REQUEST)
        return true;
    uint8_t mode = 0;
    uint16_t count = 0;
    // The conditions run left to right and consume the stream as they go, so their order is the
    // wire order. A cell needs at least 24 bits, 16 for its name length and 8 for its empty flag:
    // a count of 10 needs 240 unread bits.
    if (!in.ReadUInt8(mode) || !in.ReadBit(hasRowId) || (hasRowId && !in.ReadUInt32(rowId)) || !in.ReadUInt16(count) ||
        static_cast<uint64_t>(count) * 24 > in.GetNumberOfUnreadBits())
        return false;
    updateMode = mode;
    cells.resize(count);
    for (RowUpdateCell& cell : cells)
        if (!StringCompressor::DecodeString(cell.columnName, 256, in) || !cell.cell.Deserialize(in))
            return false;
    return true;
}

bool LightweightDatabaseClient::SendRequest(const DatabaseRequest& request, PacketPriority priority,
                                            PacketReliability reliability, unsigned channel,
                                            const SystemAddress& address)
{
    // Without a peer nothing is serialised, and all three public calls return false.
    if (!m_Peer)
        return false;
    BitStream out;
    request.Write(out);
    return m_Peer->Send(out, priority, reliability, channel, address, false);
}

bool LightweightDatabaseClient::QueryTable(const uint8_t version[3], const std::string& tableName,
                                           const std::string& password, PacketPriority priority,
                                           PacketReliability reliability, unsigned channel,
                                           const SystemAddress& address)
{
    DatabaseRequest request;
    request.id = ID_DATABASE_QUERY_REQUEST;
    // The array parameter is really a pointer, so the caller must supply three readable bytes.
    for (int n = 0; n < 3; ++n)
        request.version[n] = version[n];
    request.tableName = tableName;
    request.password = password;
    return SendRequest(request, priority, reliability, channel, address);
}

bool LightweightDatabaseClient::UpdateRow(const uint8_t version[3], const std::string& tableName,
                                          const std::string& password, int updateMode, bool hasRowId, uint32_t rowId,
                                          const std::vector<RowUpdateCell>& cells, PacketPriority priority,
                                          PacketReliability reliability, unsigned channel,
                                          const SystemAddress& address)
{
    DatabaseRequest request;
    request.id = ID_DATABASE_UPDATE_ROW;
    for (int n = 0; n < 3; ++n)
        request.version[n] = version[n];
    request.tableName = tableName;
    request.password = password;
    request.updateMode = updateMode;
    request.hasRowId = hasRowId;
    // Copied in either case, but Write sends it only when hasRowId is set; otherwise the reader
    // sees 0.
    request.rowId = rowId;
    request.cells = cells;
    return SendRequest(request, priority, reliability, channel, address);
}

bool LightweightDatabaseClient::RemoveRow(const std::string& tableName, const std::string& password, uint32_t rowId,
                                          PacketPriority priority, PacketReliability reliability, unsigned channel,
                                          const SystemAddress& address)
{
    // The version keeps its zeros, since Write does not send it for a removal.
    DatabaseRequest request;
    request.id = ID_DATABASE_REMOVE_ROW;
    request.tableName = tableName;
    request.password = password;
    request.rowId = rowId;
    return SendRequest(request, priority, reliability, channel, address);
}
}
