#include "words/catalogue.h"

#include <clocale>
#include <filesystem>
#include <libintl.h>
#include <system_error>
#include <vector>

namespace ht2207k::words {

namespace {

// The build puts the compiled catalogues in <build>/locale, beside the programs' folders
// (<build>/cli, <build>/sim); an installed program has no such folder next to it.
std::string localeFolder(const char* argv0) {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error && argv0 != nullptr)
        self = std::filesystem::absolute(argv0, error);
    if (!error) {
        const std::filesystem::path built = self.parent_path().parent_path() / "locale";
        if (std::filesystem::exists(built / "ht2207k-build-tree", error))
            return built.string();
    }
    return HT2207K_LOCALEDIR;
}

} // namespace

void openCatalogue(const char* argv0) {
    std::setlocale(LC_ALL, "");
    // Numbers stay as the formats and the protocol write them (23.45, never 23,45), whatever
    // the locale's decimal point: printf and std::to_string follow LC_NUMERIC.
    std::setlocale(LC_NUMERIC, "C");
    bindtextdomain(kDomain, localeFolder(argv0).c_str());
    bind_textdomain_codeset(kDomain, "UTF-8");
    textdomain(kDomain);
}

std::string tr(const char* english) {
    return dgettext(kDomain, english);
}

std::string trn(const char* singular, const char* plural, unsigned long n) {
    return dngettext(kDomain, singular, plural, n);
}

std::string fill(const std::string& pattern, std::initializer_list<std::string> values) {
    const std::vector<std::string> given(values);
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const std::size_t close = pattern.find('}', i);
        if (pattern[i] == '{' && close != std::string::npos && close > i + 1 && close - i <= 3) {
            const std::string number = pattern.substr(i + 1, close - i - 1);
            if (number.find_first_not_of("0123456789") == std::string::npos) {
                const std::size_t n = std::stoul(number);
                if (n >= 1 && n <= given.size()) {
                    text += given[n - 1];
                    i = close;
                    continue;
                }
            }
        }
        text += pattern[i];
    }
    return text;
}

} // namespace ht2207k::words
