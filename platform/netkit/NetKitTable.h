// The kit's lightweight database: tables of rows of numeric, text or binary cells, their
// serialisation, and the client plug-in that asks a remote table for its rows, updates one row
// or removes one. The messages carry the kit's identifiers 75 to 80.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/netkit/NetKitBitStream.h"
#include "platform/netkit/NetKitPeer.h"

namespace netkit
{
enum DatabaseMessageID : uint8_t
{
    ID_DATABASE_QUERY_REQUEST = 75,
    ID_DATABASE_UPDATE_ROW = 76,
    ID_DATABASE_REMOVE_ROW = 77,
    ID_DATABASE_QUERY_REPLY = 78,
    ID_DATABASE_UNKNOWN_TABLE = 79,
    ID_DATABASE_INCORRECT_PASSWORD = 80,
};

enum CellType
{
    NUMERIC = 0,
    STRING = 1,
    BINARY = 2,
};

struct TableCell
{
    bool isEmpty = true;
    int type = NUMERIC;
    double i = 0;
    std::string c; // text, or the bytes of a binary cell

    void Clear() { *this = TableCell(); }
    void Set(double value)
    {
        Clear();
        isEmpty = false;
        i = value;
    }
    void Set(const std::string& text)
    {
        Clear();
        isEmpty = false;
        type = STRING;
        c = text;
    }
    void SetBinary(const void* data, size_t bytes)
    {
        Clear();
        isEmpty = false;
        type = BINARY;
        c.assign(static_cast<const char*>(data), bytes);
    }
    bool operator==(const TableCell& o) const
    {
        return isEmpty == o.isEmpty && type == o.type && i == o.i && c == o.c;
    }
    void Serialize(BitStream& out) const;
    bool Deserialize(BitStream& in);
};

struct TableRow
{
    uint32_t rowId = 0;
    std::vector<TableCell> cells;
};

struct Table
{
    std::vector<std::string> columnNames;
    std::vector<int> columnTypes;
    std::vector<TableRow> rows;

    void Serialize(BitStream& out) const;
    // False on a short or inconsistent stream; the table is then emptied.
    bool Deserialize(BitStream& in);
};

// A named cell of an update.
struct RowUpdateCell
{
    std::string columnName;
    TableCell cell;
};

// The requests as they travel (the server side reads them with Read).
struct DatabaseRequest
{
    uint8_t id = 0;
    uint8_t version[3] = {0, 0, 0};
    std::string tableName;
    std::string password;
    int updateMode = 0;
    bool hasRowId = false;
    uint32_t rowId = 0;
    std::vector<RowUpdateCell> cells;

    void Write(BitStream& out) const;
    // From the identifier on; false when the message is short or malformed.
    bool Read(BitStream& in);
};

class LightweightDatabaseClient
{
public:
    void SetPeer(Peer* peer) { m_Peer = peer; }
    Peer* GetPeer() const { return m_Peer; }

    bool QueryTable(const uint8_t version[3], const std::string& tableName, const std::string& password,
                    PacketPriority priority, PacketReliability reliability, unsigned channel,
                    const SystemAddress& address);
    bool UpdateRow(const uint8_t version[3], const std::string& tableName, const std::string& password,
                   int updateMode, bool hasRowId, uint32_t rowId, const std::vector<RowUpdateCell>& cells,
                   PacketPriority priority, PacketReliability reliability, unsigned channel,
                   const SystemAddress& address);
    bool RemoveRow(const std::string& tableName, const std::string& password, uint32_t rowId, PacketPriority priority,
                   PacketReliability reliability, unsigned channel, const SystemAddress& address);

private:
    bool SendRequest(const DatabaseRequest& request, PacketPriority priority, PacketReliability reliability,
                     unsigned channel, const SystemAddress& address);
    Peer* m_Peer = nullptr;
};
}
