// tests of serial/port_handlers
