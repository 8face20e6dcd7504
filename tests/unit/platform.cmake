# Unit tests of the platform area.
