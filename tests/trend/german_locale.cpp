#include "german_locale.h"

#include <cstdlib>
#include <filesystem>
#include <string>

std::string germanLocaleDir() {
    static const std::string dir = [] {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "ht2207k-locale-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return std::string();
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + pattern + "/" + kGermanLocale + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0 || !fs::exists(fs::path(pattern) / kGermanLocale))
            return std::string();
        return pattern;
    }();
    return dir;
}
