// TCP transport: host lookup, one IPv4 stream connection, exact-length reads and writes.
// Diagnostics go to standard error, prefixed with programName.
#pragma once

// When false, ReadExact stays silent when the peer closes the connection. Set only during
// connection set-up.
extern bool errorMessageFromReadExact;

// Dotted quad, else an IPv4 host-name lookup. addr is in network byte order.
bool StringToIPAddr(const char* str, unsigned int* addr);
// Connected socket with TCP_NODELAY, or -1 (reported). port is taken modulo 65536.
int ConnectToTcpAddr(unsigned int addr, int port);
// Blocking exact transfers. Safe to call from both threads: each WriteExact call goes out whole,
// never interleaved with another thread's WriteExact. A closed peer never raises SIGPIPE.
bool ReadExact(int sock, char* buf, int n);
bool WriteExact(int sock, const char* buf, int n);
// True when the peer's IPv4 address equals the local address of the connection.
bool SameMachine(int sock);

// Orderly stop: shuts the socket down in both directions so that a blocked ReadExact returns,
// and from then on ReadExact and WriteExact fail silently. Any thread may call it.
void ShutdownConnection(int sock);
