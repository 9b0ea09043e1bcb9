// tests of core/read_request
