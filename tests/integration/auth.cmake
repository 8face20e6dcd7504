# Integration tests of the auth area.
