// The one seam between the engine and the preferences: the stored-password lookup that the
// VNC Authentication exchange calls. Implemented by app/VncPrefs over the settings store.
#pragma once

// The size of every buffer that holds a clear password as typed or stored, terminator included.
constexpr int passwordLookupBufferSize = 128;

// Copies the clear password stored for pszServer (host:display) into pszPassword, a buffer of
// passwordLookupBufferSize characters, zero-terminated; returns 1. Returns 0 and prints a
// not-found line when none is stored (or pszServer is null). Framework's thread only.
extern "C" int getPassword(const char* pszServer, char* pszPassword);
