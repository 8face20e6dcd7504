// TCP transport: host lookup, one IPv4 stream connection, exact-length reads and writes.
// Diagnostics go to standard error, prefixed with programName.
#pragma once

#include <atomic>
#include <cstdint>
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
// Size of the read-ahead buffer of the connection.
constexpr int readAheadBytes = 64 * 1024;

// Blocking exact transfers. A closed peer never raises SIGPIPE.
// ReadExact serves small reads from the read-ahead buffer, which belongs to the connection and is
// refilled with one recv of as much as the socket holds; a read of readAheadBytes or more takes
// what is buffered, then lands straight in buf. Reads come from one thread at a time: the
// framework's during set-up, the communication thread's afterwards.
// WriteExact is safe to call from both threads: each call goes out whole, never interleaved with
// another thread's WriteExact.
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
    // Whether bytes already received wait in the layer, so that receive will not block.
    virtual bool hasPending() const = 0;
};
// Makes layer (owned by the caller; null for none) carry every later transfer. Set during
// connection set-up only, before the communication thread starts. The layer reads its own
// records from the socket, so no byte of the socket may be held back (read ahead) when it is
// set; whatever is read ahead afterwards must come through the layer.
void SetRecordLayer(RecordLayer* layer);

// Called on the reading thread when ReadExact finds nothing yet on the socket and is about to
// wait for the server: the update loop shows its progress lines there. Null for none.
using ReadWaitHook = void (*)();
extern std::atomic<ReadWaitHook> readWaitHook;
// Makes sock the connection that ReadExact reads ahead on, with an empty buffer. ConnectToTcpAddr
// does it for its sockets; a socket made another way (a socket pair) gets it before its first
// read, since its descriptor number may be that of a connection closed before.
void AttachConnection(int sock);
// Bytes of sock received ahead and not yet handed out by ReadExact. Reading thread only.
int BufferedBytes(int sock);
// Bytes ReadExact has handed out from sock since it was attached: what the session received.
// Reading thread only.
uint64_t BytesRead(int sock);
// True when the peer's IPv4 address equals the local address of the connection.
bool SameMachine(int sock);

// Orderly stop: shuts the socket down in both directions so that a blocked ReadExact returns,
// and from then on ReadExact and WriteExact fail silently. Any thread may call it.
void ShutdownConnection(int sock);

// The one connection of the process, ended from another thread. AbortConnection shuts down the
// connection being opened or in use (a blocked connect, read or write returns at once, and no
// failure is reported) and refuses new ones until AllowConnection, which the owner calls before
// each attempt. Any thread.
void AllowConnection();
void AbortConnection();
bool ConnectionAborted();
// ShutdownConnection of the connection being opened or in use, if any, without a lock: for a
// signal handler, which must not read rfbsock while another thread connects.
void ShutdownCurrentConnection();
// Closes a connection's socket; after it AbortConnection no longer touches that number.
void CloseConnection(int sock);
