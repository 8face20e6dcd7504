# Unit tests of the app area.
