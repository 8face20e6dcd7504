# Integration tests of the app area.
