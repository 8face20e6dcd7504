# Unit tests of the decoders and drawing primitives.
