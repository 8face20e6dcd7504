# Integration tests of the platform area.
