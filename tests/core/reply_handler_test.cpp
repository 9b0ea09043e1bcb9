// tests of core/reply_handler
