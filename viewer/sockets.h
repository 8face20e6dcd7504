// TCP transport: host lookup, one IPv4 stream connection, exact-length reads and writes.
// Diagnostics go to standard error, prefixed with programName.
#pragma once

#include <sys/types.h>

// When false, ReadExact stays silent when the peer closes the connection. Set only during
// connection set-up.
extern bool errorMessageFromReadExact;

// Time-out in milliseconds of the connect and of every transfer during connection set-up, so a
// server that accepts and then never speaks cannot freeze the framework's thread. Default 30 s.
extern int setupTimeoutMs;

// Puts both settings above back to their defaults.
void resetTransportSettings();

// Dotted quad, else an IPv4 host-name lookup. addr is in network byte order.
bool StringToIPAddr(const char* str, unsigned int* addr);
// Connected socket with TCP_NODELAY, or -1 (reported). port is taken modulo 65536. The socket's
// transfers time out after setupTimeoutMs until ClearTransferTimeout is called.
int ConnectToTcpAddr(unsigned int addr, int port);
// Ends the set-up time-out: after set-up a quiet desktop may keep the socket silent for ever.
bool ClearTransferTimeout(int sock);
// Blocking exact transfers. Safe to call from both threads: each WriteExact call goes out whole,
// never interleaved with another thread's WriteExact. A closed peer never raises SIGPIPE.
bool ReadExact(int sock, char* buf, int n);
bool WriteExact(int sock, const char* buf, int n);
// A secured record layer over the connection (TLS after VeNCrypt). While one is set, ReadExact
// and WriteExact move the session's bytes through it instead of the socket. Its calls behave
// like recv and send: bytes moved, 0 when the peer closed, -1 with errno set.
class RecordLayer {
public:
    virtual ~RecordLayer() = default;
    virtual ssize_t receive(char* buf, size_t n) = 0;
    virtual ssize_t transmit(const char* buf, size_t n) = 0;
};
// Makes layer (owned by the caller; null for none) carry every later transfer. Set during
// connection set-up only, before the communication thread starts. The layer reads its own
// records from the socket, so no byte of the socket may be held back (read ahead) when it is
// set; whatever is read ahead afterwards must come through the layer.
void SetRecordLayer(RecordLayer* layer);

// True when the peer's IPv4 address equals the local address of the connection.
bool SameMachine(int sock);

// Orderly stop: shuts the socket down in both directions so that a blocked ReadExact returns,
// and from then on ReadExact and WriteExact fail silently. Any thread may call it.
void ShutdownConnection(int sock);
