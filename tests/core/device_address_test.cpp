// tests of core/device_address
