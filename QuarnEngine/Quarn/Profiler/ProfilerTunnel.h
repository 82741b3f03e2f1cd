#pragma once
// Length-prefixed frames over a socket for the remote profiler (LNetTunnel, Channel), and
// the profiler's own log file.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "QuarnEngine/Quarn/Profiler/BinaryBuffer.h"

struct sockaddr_in;

class ITunnel
{
public:
    virtual ~ITunnel() = default;
    virtual void Update() = 0;
    virtual bool Write(const void* data, int length) = 0;
    virtual bool Read(void* data, int length) = 0;
    virtual bool Receive() = 0;
    virtual bool Send() = 0;
    virtual bool IsConnected() = 0;
    virtual bool Close() = 0;
};

class LNetTunnel : public ITunnel
{
public:
    static const int kBufferReserve = 2 * 1024 * 1024;
    // Frames announcing less than their own length field or more than this are refused.
    static const int32_t kMaxFrameLength = 16 * 1024 * 1024;

    LNetTunnel();
    ~LNetTunnel() override;

    void Update() override {}
    bool Write(const void* data, int length) override;
    // False, with nothing read, past the bytes held.
    bool Read(void* data, int length) override;
    // One whole frame at the read position; false when the peer is gone or the frame's
    // length is out of bounds (the tunnel is then disconnected).
    bool Receive() override;
    bool Send() override;
    bool IsConnected() override { return m_connected.load(); }
    // Ends a receive blocked in another thread; the descriptor is released with the tunnel.
    bool Close() override;

    void WriteInt(int value) { Write(&value, 4); }
    bool WriteCString(const char* text);
    bool WriteString(const std::string& text);
    void WriteByte(char value) { Write(&value, 1); }
    bool ReadInt(int* value) { return Read(value, 4); }
    bool ReadString(std::string& text);
    bool ReadByte(char* value) { return Read(value, 1); }

    bool Attach(int socket, const sockaddr_in* peer);
    // Payload length of the frame last made available by Receive.
    int32_t LastPayloadLength() const { return m_lastPayload; }

private:
    bool RecvSome(void* into, size_t length, int* got);

    LBinaryBuffer m_receive;
    LBinaryBuffer m_send;
    std::atomic<int> m_socket{-1};
    std::atomic<bool> m_connected{false};
    int m_ownedSocket = -1;
    int32_t m_lastPayload = 0;
};

class Channel : public IDataBufferFiller
{
public:
    Channel() = default;
    ~Channel() override;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    void Fill(void* destination, int length) override;
    virtual bool Receive();
    virtual bool Send();

    void SetTunnel(ITunnel* tunnel) { m_tunnel = tunnel; }
    bool Attach(int socket, const sockaddr_in* peer);
    void Close();
    void Write(const void* data, int length);
    ITunnel* Tunnel() { return m_tunnel; }

private:
    ITunnel* m_tunnel = nullptr;
};

class ProfilerLog
{
public:
    static ProfilerLog* Instance();
    // Where the log is opened on first use ("LuaProfiler.log" in the working folder).
    static void SetPath(const std::string& path);
    static void Printf(ProfilerLog* log, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

private:
    FILE* m_file = nullptr;
};
