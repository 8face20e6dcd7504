// TCP transport: host lookup and one IPv4 stream connection for a session's stream, and the
// socket options that outlast the set-up. Diagnostics go to standard error through the
// session's reporter.
#pragma once

#include "reporter.h"
#include "stream.h"

// Dotted quad, else an IPv4 host-name lookup. addr is in network byte order.
bool StringToIPAddr(const char* str, unsigned int* addr);
// Connects a new socket with TCP_NODELAY to addr:port (port taken modulo 65536) and makes it
// stream's; its transfers time out after timeoutMs until ClearTransferTimeout. The socket or
// -1 (reported, unless the stream was aborted meanwhile: then quietly).
int ConnectToTcpAddr(
    Stream& stream, const Reporter& report, unsigned int addr, int port, int timeoutMs);
// Ends the set-up time-out: after set-up a quiet desktop may keep the socket silent for ever.
bool ClearTransferTimeout(int sock, const Reporter& report);
// True when the peer's IPv4 address equals the local address of the connection.
bool SameMachine(int sock);
