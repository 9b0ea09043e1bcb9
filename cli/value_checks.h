#pragma once

#include <optional>
#include <string>

namespace ht2207k::cli {

// Runs each check of the command line in turn until one fails; the failure's message stays in
// `error`, and every later check is skipped, so the user hears of the first bad value only.
class ValueChecks {
public:
    template <typename T, typename Parse> bool take(T& into, Parse parse) {
        if (!m_error.empty())
            return false;
        if (auto v = parse(m_error)) {
            into = *v;
            return true;
        }
        return false;
    }
    // A check that has no value to parse: it fails with `message` unless an earlier one did.
    void fail(const std::string& message) {
        if (m_error.empty())
            m_error = message;
    }
    const std::string& error() const { return m_error; }

private:
    std::string m_error;
};

} // namespace ht2207k::cli
