// tests of core/parameter_write
