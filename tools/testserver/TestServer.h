#pragma once
// A game server for tests and manual runs, on 127.0.0.1 only: sends the login
// challenge, checks the response against an account and token, takes the key
// exchange, then sends MPPC-compressed (or MPPC and RC4) protocols from a scenario,
// echoes keep-alives, answers text queries, and can misbehave on purpose.
#include <atomic>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace QNET::TestServer
{
using Bytes = std::vector<uint8_t>;

enum class Fault
{
    None,
    BadChallenge,    // the challenge payload is cut short
    OversizedLength, // a header declaring more payload than any protocol may have
    CutKeyExchange,  // the key exchange payload is cut short
    CloseAfter,      // closes after sending closeAfter scenario protocols
    Silence,         // never echoes a keep-alive
    // Login out of order.
    SecondChallenge,   // two challenges at once
    EarlyKeyExchange,  // a key exchange right after the challenge, before any response
    StallLogin,        // half of the challenge's frame, then nothing
    // After the login, in place of the scenario.
    CutFrame,              // half of a frame, then the connection closed
    LengthIntMax,          // a frame header declaring 2^31 - 1 payload bytes
    LengthUIntMax,         // a frame header declaring 2^32 - 1 payload bytes
    Garbage,               // compressed well, but what it decodes to is noise
    OversizedFrame,        // a whole frame one byte above the largest protocol
    KeyExchangeAfterLogin, // a second key exchange
    Flood,                 // floodCount small protocols of type floodType at once
};

// The --fault names, and the fault a name gives; false for an unknown name.
bool ParseFault(const std::string& text, Fault& fault, int32_t& closeAfter, std::string& error);
const char* FaultNames();

struct ScenarioItem
{
    int32_t type = 0;
    Bytes payload;
    bool carrier = false; // wrapped in a type-56 carrier
};

struct Options
{
    std::string account = "demo";
    std::string token;          // the login token the response must carry
    int32_t transform = 7;      // 7: MPPC; 6: MPPC then RC4 keyed by the exchanged key
    int32_t serverValue = 4711; // the challenge's value
    std::vector<ScenarioItem> scenario;
    // Sent before the login completes: right after the challenge, and right before the key
    // exchange (after the response was checked).
    std::vector<ScenarioItem> withChallenge;
    std::vector<ScenarioItem> withKeyExchange;
    int32_t nonceSize = 16; // of the key exchange's nonce
    Fault fault = Fault::None;
    int32_t closeAfter = 0;
    int32_t floodCount = 100000;
    int32_t floodType = 60;
    // One line per connection event (accepted, logged in, rejected, closed), from the server's thread.
    std::function<void(const std::string&)> log;
    bool textQuery = false; // answers every connection with one type-7101 protocol
    std::string texts[3];
    int32_t port = 0; // 0: any free port
    // When set, the message octets of every type-34 protocol a client sends are appended
    // to this file, one line of lower-case hex each, flushed at once.
    std::string recordPath;
    // The task scenario (TaskScenario.h): after the login the player's task data, then answers
    // to the client's task notifications for these tasks. Empty: no task protocols at all.
    std::set<uint32_t> tasks;
};

struct Received
{
    int32_t type;
    Bytes payload;
};

// Envelope of one protocol: compact type, compact length, payload.
Bytes Envelope(int32_t type, const Bytes& payload);
// A length-prefixed octets field.
void PutOctets(Bytes& out, const Bytes& field);
void PutInt32(Bytes& out, int32_t value);

// Reads a scenario file: lines "TYPE HEX" or "carrier TYPE HEX"; "#" starts a comment.
bool LoadScenario(const std::string& path, std::vector<ScenarioItem>& items, std::string& error);

class Server
{
public:
    explicit Server(Options options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens on 127.0.0.1 and starts serving on a thread of its own.
    bool Start(std::string& error);
    void Stop();
    int32_t Port() const { return m_Port; }

    // Queues a protocol for every logged-in connection (after the transform).
    void Send(int32_t type, const Bytes& payload);

    // What the clients sent, decoded, and their raw bytes (clients send uncompressed).
    std::vector<Received> ReceivedProtocols();
    Bytes RawReceived();
    int32_t LoginCount() const { return m_Logins.load(); }
    int32_t RejectedCount() const { return m_Rejected.load(); }
    int32_t EchoCount() const { return m_Echoes.load(); }
    int32_t ConnectionCount() const { return m_Connections.load(); }
    int32_t ClosedCount() const { return m_Closed.load(); }

private:
    struct Connection;
    void Run();
    void Accept();
    void OnBytes(Connection& c);
    void OnProtocol(Connection& c, int32_t type, const Bytes& payload);
    void SendTo(Connection& c, const Bytes& envelope);
    void SendScenario(Connection& c);
    void SendFault(Connection& c);
    void Log(const std::string& line);
    void CloseConnection(Connection& c, const std::string& reason);
    void Record(const Bytes& payload);

    Options m_Options;
    int m_Listen = -1;
    int32_t m_Port = 0;
    std::thread m_Thread;
    std::atomic<bool> m_Stop{false};
    std::mutex m_Lock;
    std::vector<Received> m_Received;
    Bytes m_Raw;
    std::vector<Bytes> m_Outbox;
    std::vector<Connection*> m_Clients;
    std::atomic<int32_t> m_Logins{0};
    std::atomic<int32_t> m_Rejected{0};
    std::atomic<int32_t> m_Echoes{0};
    std::atomic<int32_t> m_Connections{0};
    std::atomic<int32_t> m_Closed{0};
    int32_t m_NextId = 0;
    std::FILE* m_Record = nullptr;
};
} // namespace QNET::TestServer
