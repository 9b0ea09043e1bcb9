#include "outputs/secret_text.h"

namespace ht2207k::outputs {

namespace {

constexpr std::string_view kScheme = "://";
constexpr std::string_view kMask = "***";

// The password of the URL in text[from, end): after the first ':' of the user part, up to the
// last '@'.
void maskPassword(std::string& text, std::size_t from, std::size_t end) {
    const std::size_t at = text.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string::npos || at < from)
        return;
    const std::size_t colon = text.find(':', from);
    if (colon < at)
        text.replace(colon + 1, at - colon - 1, kMask);
}

} // namespace

std::string urlWithoutPassword(std::string_view url) {
    std::string text(url);
    if (const std::size_t scheme = text.find(kScheme); scheme != std::string::npos)
        maskPassword(text, scheme + kScheme.size(), text.size());
    return text;
}

std::string withoutSecrets(std::string_view original) {
    std::string text(original);
    for (std::size_t scheme = text.find(kScheme); scheme != std::string::npos;
         scheme = text.find(kScheme, scheme + kScheme.size())) {
        const std::size_t from = scheme + kScheme.size();
        std::size_t end = text.find_first_of(" \t\r\n\"'", from);
        if (end == std::string::npos)
            end = text.size();
        maskPassword(text, from, end);
    }
    return text;
}

} // namespace ht2207k::outputs
