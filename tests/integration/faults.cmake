# Application faults: a server that dies, a quit signal.
