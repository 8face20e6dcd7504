# Unit tests of the prefs area.
