#include "tools/testserver/TestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>

#include "QuarnEngine/Quarn/Codec/ByteOrder.h"
#include "QuarnEngine/Quarn/Codec/CompactInt.h"
#include "QuarnEngine/Quarn/Codec/Md5.h"
#include "QuarnEngine/Quarn/Codec/Mppc.h"
#include "QuarnEngine/Quarn/Codec/Rc4.h"
#include "tools/testserver/TaskScenario.h"

namespace QNET::TestServer
{
using namespace QNET::Codec;

namespace
{
enum class Phase
{
    AwaitResponse,
    AwaitKeyExchange,
    Established,
    TextQuery,
};

// Reads the client's fields; false when the payload is cut short.
class Reader
{
public:
    explicit Reader(const Bytes& b) : m_Bytes(b) {}
    bool Octets(Bytes& out)
    {
        CompactRead r = DecodeCompactUInt(m_Bytes.data() + m_Pos, m_Bytes.size() - m_Pos);
        if (!r.complete)
            return false;
        size_t at = m_Pos + r.consumed;
        if (r.value > m_Bytes.size() - at)
            return false;
        out.assign(m_Bytes.begin() + long(at), m_Bytes.begin() + long(at + r.value));
        m_Pos = at + r.value;
        return true;
    }
    bool Int32(int32_t& v)
    {
        if (m_Bytes.size() - m_Pos < 4)
            return false;
        v = int32_t(LoadBE32(m_Bytes.data() + m_Pos));
        m_Pos += 4;
        return true;
    }
    bool Byte(uint8_t& v)
    {
        if (m_Pos >= m_Bytes.size())
            return false;
        v = m_Bytes[m_Pos++];
        return true;
    }

private:
    const Bytes& m_Bytes;
    size_t m_Pos = 0;
};

Bytes Compress(const std::string& text)
{
    uLongf size = compressBound(uLong(text.size()));
    Bytes out(size);
    compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()));
    out.resize(size);
    return out;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

struct Server::Connection
{
    int32_t id = 0;
    std::string closeReason;
    int socket = -1;
    Phase phase = Phase::AwaitResponse;
    Bytes input;
    Bytes key;
    bool compress = false;
    bool encrypt = false;
    MppcCompressorState compressor;
    Rc4State rc4;
    int32_t scenarioSent = 0;
    bool closing = false;
    TaskScenarioState tasks;
};

Bytes Envelope(int32_t type, const Bytes& payload)
{
    Bytes out;
    uint8_t form[kCompactMaxBytes];
    size_t n = EncodeCompactUInt(uint32_t(type), form);
    out.insert(out.end(), form, form + n);
    n = EncodeCompactSInt(int32_t(payload.size()), form);
    out.insert(out.end(), form, form + n);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

void PutOctets(Bytes& out, const Bytes& field)
{
    uint8_t form[kCompactMaxBytes];
    size_t n = EncodeCompactSInt(int32_t(field.size()), form);
    out.insert(out.end(), form, form + n);
    out.insert(out.end(), field.begin(), field.end());
}

void PutInt32(Bytes& out, int32_t value)
{
    uint8_t b[4];
    StoreBE32(b, uint32_t(value));
    out.insert(out.end(), b, b + 4);
}

namespace
{
struct FaultName
{
    const char* name;
    Fault fault;
};

constexpr FaultName kFaultNames[] = {
    {"bad-challenge", Fault::BadChallenge},
    {"oversized", Fault::OversizedLength},
    {"cut-key-exchange", Fault::CutKeyExchange},
    {"silence", Fault::Silence},
    {"second-challenge", Fault::SecondChallenge},
    {"early-key-exchange", Fault::EarlyKeyExchange},
    {"stall-login", Fault::StallLogin},
    {"cut-frame", Fault::CutFrame},
    {"length-int-max", Fault::LengthIntMax},
    {"length-uint-max", Fault::LengthUIntMax},
    {"garbage", Fault::Garbage},
    {"oversized-frame", Fault::OversizedFrame},
    {"key-exchange-after-login", Fault::KeyExchangeAfterLogin},
    {"flood", Fault::Flood},
};

bool IsAfterLoginFault(Fault f)
{
    switch (f)
    {
    case Fault::CutFrame:
    case Fault::LengthIntMax:
    case Fault::LengthUIntMax:
    case Fault::Garbage:
    case Fault::OversizedFrame:
    case Fault::KeyExchangeAfterLogin:
    case Fault::Flood:
        return true;
    default:
        return false;
    }
}

Bytes ChallengePayload(int32_t serverValue)
{
    Bytes challenge;
    PutOctets(challenge, Bytes{1, 2, 3, 4});
    PutInt32(challenge, serverValue);
    PutOctets(challenge, Bytes{'t', 'e', 's', 't'});
    PutOctets(challenge, Bytes{});
    challenge.push_back(1);
    PutInt32(challenge, 0);
    return challenge;
}

Bytes NoncePayload(int32_t size = 16)
{
    Bytes nonce(size_t(std::max(size, 0)));
    if (getrandom(nonce.data(), nonce.size(), 0) != ssize_t(nonce.size()))
        nonce.assign(nonce.size(), 0x5A);
    Bytes payload;
    PutOctets(payload, nonce);
    return payload;
}
} // namespace

bool ParseFault(const std::string& text, Fault& fault, int32_t& closeAfter, std::string& error)
{
    for (const FaultName& f : kFaultNames)
        if (text == f.name)
        {
            fault = f.fault;
            return true;
        }
    if (text.rfind("close-after:", 0) == 0)
    {
        char* end = nullptr;
        long n = std::strtol(text.c_str() + 12, &end, 10);
        if (end != text.c_str() + 12 && *end == '\0' && n >= 0 && n <= 0x7FFFFFFF)
        {
            fault = Fault::CloseAfter;
            closeAfter = int32_t(n);
            return true;
        }
    }
    error = "unknown fault \"" + text + "\"; the faults are " + FaultNames();
    return false;
}

const char* FaultNames()
{
    static const std::string names = []
    {
        std::string all;
        for (const FaultName& f : kFaultNames)
            all += std::string(all.empty() ? "" : ", ") + f.name;
        return all + ", close-after:N";
    }();
    return names.c_str();
}

bool LoadScenario(const std::string& path, std::vector<ScenarioItem>& items, std::string& error)
{
    std::ifstream in(path);
    if (!in)
    {
        error = "cannot open " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line))
    {
        ++number;
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string first;
        if (!(words >> first))
            continue;
        ScenarioItem item;
        std::string typeText = first;
        if (first == "carrier")
        {
            item.carrier = true;
            if (!(words >> typeText))
            {
                error = "line " + std::to_string(number) + ": carrier without a type";
                return false;
            }
        }
        char* end = nullptr;
        long type = std::strtol(typeText.c_str(), &end, 10);
        if (end == typeText.c_str() || *end != '\0' || type < 0 || type > 0x7FFFFFFF)
        {
            error = "line " + std::to_string(number) + ": bad type " + typeText;
            return false;
        }
        item.type = int32_t(type);
        std::string hex;
        words >> hex;
        if (hex.size() % 2 != 0)
        {
            error = "line " + std::to_string(number) + ": odd number of hex digits";
            return false;
        }
        for (size_t k = 0; k < hex.size(); k += 2)
        {
            int hi = HexValue(hex[k]), lo = HexValue(hex[k + 1]);
            if (hi < 0 || lo < 0)
            {
                error = "line " + std::to_string(number) + ": bad hex digit";
                return false;
            }
            item.payload.push_back(uint8_t(hi * 16 + lo));
        }
        items.push_back(std::move(item));
    }
    return true;
}

Server::Server(Options options) : m_Options(std::move(options)) {}

Server::~Server()
{
    Stop();
}

void Server::Log(const std::string& line)
{
    if (m_Options.log)
        m_Options.log(line);
}

void Server::CloseConnection(Connection& c, const std::string& reason)
{
    if (c.closing)
        return;
    c.closing = true;
    c.closeReason = reason;
}

bool Server::Start(std::string& error)
{
    m_Listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_Listen < 0)
    {
        error = std::strerror(errno);
        return false;
    }
    int on = 1;
    setsockopt(m_Listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(m_Options.port));
    if (::bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(m_Listen, 16) != 0)
    {
        error = std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno);
        ::close(m_Listen);
        m_Listen = -1;
        return false;
    }
    socklen_t length = sizeof(address);
    getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_Port = ntohs(address.sin_port);
    if (!m_Options.recordPath.empty() && !m_Record)
    {
        m_Record = std::fopen(m_Options.recordPath.c_str(), "w");
        if (!m_Record)
        {
            error = "cannot write the record file " + m_Options.recordPath + ": " + std::strerror(errno);
            ::close(m_Listen);
            m_Listen = -1;
            return false;
        }
    }
    m_Stop.store(false);
    m_Thread = std::thread(&Server::Run, this);
    return true;
}

void Server::Stop()
{
    m_Stop.store(true);
    if (m_Thread.joinable())
        m_Thread.join();
    for (Connection* c : m_Clients)
    {
        if (c->socket >= 0)
            ::close(c->socket);
        Log("connection " + std::to_string(c->id) + " closed: the server stops");
        delete c;
    }
    m_Clients.clear();
    if (m_Listen >= 0)
        ::close(m_Listen);
    m_Listen = -1;
    if (m_Record)
        std::fclose(m_Record);
    m_Record = nullptr;
}

void Server::Record(const Bytes& payload)
{
    if (!m_Record)
        return;
    Bytes message;
    Reader r(payload);
    if (!r.Octets(message))
    {
        Log("a type-34 protocol whose message does not unmarshal is not recorded");
        return;
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string line;
    line.reserve(message.size() * 2 + 1);
    for (uint8_t b : message)
    {
        line.push_back(kDigits[b >> 4]);
        line.push_back(kDigits[b & 15]);
    }
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), m_Record);
    std::fflush(m_Record);
}

void Server::Send(int32_t type, const Bytes& payload)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Outbox.push_back(Envelope(type, payload));
}

std::vector<Received> Server::ReceivedProtocols()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Received;
}

Bytes Server::RawReceived()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Raw;
}

void Server::SendTo(Connection& c, const Bytes& envelope)
{
    Bytes wire = envelope;
    if (c.compress)
    {
        Bytes out(MppcCompressBound(c.compressor, wire.size()));
        size_t n = MppcCompressFinal(c.compressor, wire.data(), wire.size(), out.data(), out.size());
        out.resize(n);
        wire.swap(out);
        if (c.encrypt)
            Rc4Apply(c.rc4, wire.data(), wire.size());
    }
    size_t sent = 0;
    // Bounded: a client that stops reading for two seconds is dropped.
    for (int spins = 0; sent < wire.size() && spins < 200; ++spins)
    {
        ssize_t n = ::send(c.socket, wire.data() + sent, wire.size() - sent, MSG_NOSIGNAL);
        if (n > 0)
        {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        {
            pollfd p{c.socket, POLLOUT, 0};
            ::poll(&p, 1, 10);
            continue;
        }
        break;
    }
    if (sent < wire.size())
        CloseConnection(c, "the client stopped reading (nothing taken for 2 s)");
}

void Server::SendScenario(Connection& c)
{
    for (const ScenarioItem& item : m_Options.scenario)
    {
        if (m_Options.fault == Fault::CloseAfter && c.scenarioSent >= m_Options.closeAfter)
            break;
        Bytes envelope = Envelope(item.type, item.payload);
        if (item.carrier)
        {
            Bytes payload;
            PutOctets(payload, envelope);
            PutInt32(payload, 0);
            envelope = Envelope(56, payload);
        }
        SendTo(c, envelope);
        ++c.scenarioSent;
    }
    if (m_Options.fault == Fault::CloseAfter)
        CloseConnection(c, "fault close-after:" + std::to_string(m_Options.closeAfter));
}

void Server::SendFault(Connection& c)
{
    switch (m_Options.fault)
    {
    case Fault::CutFrame:
    {
        Bytes frame = Envelope(m_Options.floodType, Bytes(100, 0x5A));
        frame.resize(frame.size() / 2);
        SendTo(c, frame);
        // Only the server's half: a full close with the client's keep-alive unread would
        // reset the connection, and the client could lose the half frame with it.
        ::shutdown(c.socket, SHUT_WR);
        Log("connection " + std::to_string(c.id) + " cut: half of a frame sent, then the server's side closed");
        return;
    }
    case Fault::LengthIntMax:
        // The compact form's five-byte tail holds the largest values.
        SendTo(c, Bytes{uint8_t(m_Options.floodType), 0xF0, 0x7F, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4});
        return;
    case Fault::LengthUIntMax:
        SendTo(c, Bytes{uint8_t(m_Options.floodType), 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4});
        return;
    case Fault::Garbage:
    {
        // Fixed noise, so every run fails the same way.
        Bytes noise(256);
        uint32_t x = 0x2545F491u;
        for (uint8_t& b : noise)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = uint8_t(x >> 24);
        }
        SendTo(c, noise);
        return;
    }
    case Fault::OversizedFrame:
        SendTo(c, Envelope(m_Options.floodType, Bytes(65537, 0x5A)));
        return;
    case Fault::KeyExchangeAfterLogin:
        SendTo(c, Envelope(2, NoncePayload()));
        return;
    case Fault::Flood:
    {
        // In batches, so the server spends its time on the wire rather than on calls.
        const Bytes one = Envelope(m_Options.floodType, Bytes{0x01});
        Bytes batch;
        for (int32_t k = 0; k < m_Options.floodCount && !c.closing; ++k)
        {
            batch.insert(batch.end(), one.begin(), one.end());
            if (batch.size() >= 4096 || k + 1 == m_Options.floodCount)
            {
                SendTo(c, batch);
                batch.clear();
            }
        }
        return;
    }
    default:
        return;
    }
}

void Server::Accept()
{
    for (;;)
    {
        int socket = ::accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (socket < 0)
            return;
        auto* c = new Connection();
        c->socket = socket;
        c->id = ++m_NextId;
        MppcCompressorInit(c->compressor);
        m_Clients.push_back(c);
        ++m_Connections;
        {
            sockaddr_in peer{};
            socklen_t length = sizeof(peer);
            char text[INET_ADDRSTRLEN] = "?";
            if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0)
                inet_ntop(AF_INET, &peer.sin_addr, text, sizeof(text));
            Log("connection " + std::to_string(c->id) + " from " + text + ":" + std::to_string(ntohs(peer.sin_port)) +
                " accepted");
        }
        if (m_Options.textQuery)
        {
            c->phase = Phase::TextQuery;
            Bytes payload;
            for (const std::string& t : m_Options.texts)
                PutOctets(payload, Compress(t));
            for (const std::string& t : m_Options.texts)
                PutInt32(payload, int32_t(t.size()));
            SendTo(*c, Envelope(7101, payload));
            continue;
        }
        if (m_Options.fault == Fault::OversizedLength)
        {
            // Type 5 declaring 0x20000 payload bytes (four-byte compact form), then a few.
            Bytes wire = {0x05, 0xE0, 0x02, 0x00, 0x00, 0x01, 0x02, 0x03};
            SendTo(*c, wire);
            continue;
        }
        Bytes challenge = ChallengePayload(m_Options.serverValue);
        if (m_Options.fault == Fault::BadChallenge)
        {
            challenge.resize(challenge.size() - 6); // cut after the server info
            SendTo(*c, Envelope(1, challenge));
            continue;
        }
        if (m_Options.fault == Fault::StallLogin)
        {
            Bytes frame = Envelope(1, challenge);
            frame.resize(frame.size() / 2);
            SendTo(*c, frame);
            continue;
        }
        SendTo(*c, Envelope(1, challenge));
        for (const ScenarioItem& item : m_Options.withChallenge)
            SendTo(*c, Envelope(item.type, item.payload));
        if (m_Options.fault == Fault::SecondChallenge)
            SendTo(*c, Envelope(1, challenge));
        else if (m_Options.fault == Fault::EarlyKeyExchange)
            SendTo(*c, Envelope(2, NoncePayload()));
    }
}

void Server::OnProtocol(Connection& c, int32_t type, const Bytes& payload)
{
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Received.push_back({type, payload});
    }
    if (type == kClientDataType && c.phase == Phase::Established)
    {
        Record(payload);
        if (!m_Options.tasks.empty())
        {
            TaskAnswer answer = AnswerClientData(c.tasks, payload, uint32_t(::time(nullptr)));
            if (!answer.log.empty())
                Log("connection " + std::to_string(c.id) + ": " + answer.log);
            for (const Bytes& notice : answer.payloads)
                SendTo(c, Envelope(kTaskNoticeType, notice));
        }
        return;
    }
    if (type == 3 && c.phase == Phase::AwaitResponse)
    {
        Reader r(payload);
        Bytes identity, token, device, skip;
        int32_t reserved = 0;
        uint8_t flag = 0;
        bool ok = r.Octets(identity) && r.Int32(reserved) && r.Byte(flag) && r.Octets(token) && r.Octets(device);
        for (int k = 0; ok && k < 4; ++k)
            ok = r.Octets(skip);
        const std::string account(identity.begin(), identity.end());
        std::string why;
        if (!ok)
            why = "the login response does not unmarshal";
        else if (account != m_Options.account)
            why = "unknown account \"" + account + "\"";
        else if (m_Options.token.empty())
            why = "no login token is set (MOVRA_DEMO_TOKEN)";
        else if (std::string(token.begin(), token.end()) != m_Options.token)
            why = "wrong token for account \"" + account + "\"";
        if (!why.empty())
        {
            ++m_Rejected;
            Log("connection " + std::to_string(c.id) + " rejected: " + why);
            CloseConnection(c, "login rejected");
            return;
        }
        c.key = token;
        c.phase = Phase::AwaitKeyExchange;
        Bytes exchange;
        if (m_Options.fault == Fault::CutKeyExchange)
            exchange = {0x10, 0x01, 0x02}; // declares 16 nonce bytes, holds 2
        else
            exchange = NoncePayload(m_Options.nonceSize);
        for (const ScenarioItem& item : m_Options.withKeyExchange)
            SendTo(c, Envelope(item.type, item.payload));
        SendTo(c, Envelope(2, exchange));
        return;
    }
    if (type == 2 && c.phase == Phase::AwaitKeyExchange)
    {
        Reader r(payload);
        Bytes nonce;
        if (!r.Octets(nonce))
        {
            CloseConnection(c, "the key exchange does not unmarshal");
            return;
        }
        uint8_t key[kMd5DigestSize];
        HmacMd5(c.key.data(), c.key.size(), nonce.data(), nonce.size(), key);
        c.compress = true;
        if (m_Options.transform == 6)
        {
            c.encrypt = true;
            Rc4SetKey(c.rc4, key, sizeof(key));
        }
        c.phase = Phase::Established;
        ++m_Logins;
        Log("connection " + std::to_string(c.id) + " logged in as " + m_Options.account);
        if (IsAfterLoginFault(m_Options.fault))
            SendFault(c);
        else
            SendScenario(c);
        if (!m_Options.tasks.empty() && !c.closing)
        {
            c.tasks.offered = m_Options.tasks;
            SendTo(c, Envelope(kTaskDataType, TaskDataPayload(uint32_t(::time(nullptr)))));
            Log("connection " + std::to_string(c.id) + ": task data sent");
        }
        return;
    }
    if (type == 90 && c.phase == Phase::Established)
    {
        if (m_Options.fault != Fault::Silence)
        {
            ++m_Echoes;
            SendTo(c, Envelope(90, Bytes{0}));
        }
        return;
    }
}

void Server::OnBytes(Connection& c)
{
    uint8_t buffer[65536];
    ssize_t n = ::recv(c.socket, buffer, sizeof(buffer), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (n <= 0)
    {
        CloseConnection(c, n == 0 ? "the client closed the connection"
                                  : std::string("receive failed: ") + std::strerror(errno));
        return;
    }
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Raw.insert(m_Raw.end(), buffer, buffer + n);
    }
    c.input.insert(c.input.end(), buffer, buffer + n);
    size_t pos = 0;
    while (pos < c.input.size() && !c.closing)
    {
        CompactRead t = DecodeCompactUInt(c.input.data() + pos, c.input.size() - pos);
        if (!t.complete)
            break;
        size_t at = pos + t.consumed;
        CompactRead l = DecodeCompactUInt(c.input.data() + at, c.input.size() - at);
        if (!l.complete)
            break;
        if (l.value > 65536)
        {
            CloseConnection(c, "the client declared a protocol of " + std::to_string(l.value) + " bytes");
            break;
        }
        at += l.consumed;
        if (c.input.size() - at < l.value)
            break;
        Bytes payload(c.input.begin() + long(at), c.input.begin() + long(at + l.value));
        pos = at + l.value;
        OnProtocol(c, int32_t(t.value), payload);
    }
    c.input.erase(c.input.begin(), c.input.begin() + long(pos));
}

void Server::Run()
{
    while (!m_Stop.load())
    {
        std::vector<pollfd> fds;
        fds.push_back({m_Listen, POLLIN, 0});
        for (Connection* c : m_Clients)
            fds.push_back({c->socket, POLLIN, 0});
        int ready = ::poll(fds.data(), nfds_t(fds.size()), 20);
        if (ready > 0 && (fds[0].revents & POLLIN))
            Accept();
        for (size_t k = 1; k < fds.size(); ++k)
            if (fds[k].revents != 0)
                OnBytes(*m_Clients[k - 1]);
        std::vector<Bytes> outbox;
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            outbox.swap(m_Outbox);
        }
        for (Connection* c : m_Clients)
            if (c->phase == Phase::Established && !c->closing)
                for (const Bytes& e : outbox)
                    SendTo(*c, e);
        for (auto it = m_Clients.begin(); it != m_Clients.end();)
        {
            if ((*it)->closing)
            {
                Log("connection " + std::to_string((*it)->id) + " closed: " + (*it)->closeReason);
                ::close((*it)->socket);
                delete *it;
                it = m_Clients.erase(it);
                ++m_Closed;
            }
            else
                ++it;
        }
    }
}
} // namespace QNET::TestServer
