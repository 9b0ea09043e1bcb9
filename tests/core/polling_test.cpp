// tests of core/polling
