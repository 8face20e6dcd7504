// The seam between the engine and the preferences for trusted certificates: the fingerprints
// trusted on first use, per server. Implemented by app/VncPrefs over the settings store (C
// linkage, as getPassword). Framework's thread only.
#pragma once

constexpr int fingerprintBufferSize = 128;
// Copies the fingerprint trusted for pszServer (host:display) into fingerprint, a buffer of
// fingerprintBufferSize characters; 1 when one is stored, else 0.
extern "C" int getTrustedFingerprint(const char* pszServer, char* fingerprint);
// Stores fingerprint as the one trusted for pszServer; 1 when saved.
extern "C" int storeTrustedFingerprint(const char* pszServer, const char* fingerprint);
