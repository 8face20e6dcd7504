# Unit tests of the viewer area.
