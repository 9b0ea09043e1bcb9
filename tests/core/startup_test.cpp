// tests of core/startup
