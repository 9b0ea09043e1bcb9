#pragma once

#include "core/console_view.h"
#include "modbus/hex_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

using namespace ht2207k::modbus;
using namespace ht2207k::core;

// A broken rule ends the run the way a sanitizer report does, so libFuzzer keeps the input.
[[noreturn]] inline void fuzzFailure(const std::string& why, std::span<const std::uint8_t> bytes) {
    std::fprintf(stderr, "fuzz check failed: %s; bytes:%s\n", why.c_str(),
                 receivedText(bytes).c_str());
    std::abort();
}

inline void fuzzExpect(bool ok, const std::string& why, std::span<const std::uint8_t> bytes = {}) {
    if (!ok)
        fuzzFailure(why, bytes);
}
