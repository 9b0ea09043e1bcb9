/*
 * Sets a symlink and later takes it away, with the target's text as the mark of ownership:
 * removeLink leaves a link alone whose target differs from the one it is given.
 */
#include "sim/link_path.h"

#include "sim/sim_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace ht2207k::sim {

bool placeLink(const std::string& link, const std::string& target, std::string& error) {
    struct stat st {};
    // lstat looks at the link itself, so a leftover symlink to a vanished target still counts as
    // one.
    if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        error = said("{1} exists and is not a symlink; not replacing it", {link});
        return false;
    }
    // Made aside and renamed over, so the link never points nowhere in between.
    const std::string aside = link + ".ht2207k-sim." + std::to_string(getpid());
    unlink(aside.c_str());
    if (symlink(target.c_str(), aside.c_str()) != 0 || rename(aside.c_str(), link.c_str()) != 0) {
        // Built before the unlink, which could change errno.
        error = said("cannot link {1} to {2}: {3}", {link, target, std::strerror(errno)});
        unlink(aside.c_str());
        return false;
    }
    return true;
}

void removeLink(const std::string& link, const std::string& target) {
    char buffer[4096];
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
    if (n > 0 && std::string(buffer, static_cast<std::size_t>(n)) == target)
        unlink(link.c_str());
}

} // namespace ht2207k::sim
