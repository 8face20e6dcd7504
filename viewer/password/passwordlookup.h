// The seam between the engine and the preferences for secrets: the stored-password lookup that
// the VNC Authentication exchange calls, and the stored login of the Plain exchange.
// Implemented by app/VncPrefs over the settings store.
#pragma once

// The size of every buffer that holds a clear password as typed or stored, terminator included.
constexpr int passwordLookupBufferSize = 128;

// Copies the clear password stored for pszServer (host:display) into pszPassword, a buffer of
// passwordLookupBufferSize characters, zero-terminated; returns 1. Returns 0 and prints a
// not-found line when none is stored (or pszServer is null). Framework's thread only.
extern "C" int getPassword(const char* pszServer, char* pszPassword);

// The user name and clear password stored for a Plain login to pszServer (VeNCrypt's TLSPlain
// and X509Plain), each into a buffer of passwordLookupBufferSize characters, zero-terminated.
// Returns 2 when both are stored, 1 when only the user name is, 0 when neither is (or pszServer
// is null). Framework's thread only.
extern "C" int getPlainLogin(const char* pszServer, char* user, char* password);
