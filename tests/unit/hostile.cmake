# Hostile-server cases: whatever a server sends, no crash and a clean end.
