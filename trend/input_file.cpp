#include "trend/input_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ht2207k::trend {

InputFile openInput(const std::string& path) {
    InputFile file;
    // O_NONBLOCK: a FIFO opens at once, writer or not, and is then refused by its type.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        file.error = errno == ENOENT ? InputError::Missing : InputError::Unreadable;
        file.cause = errno;
        return file;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        file.error = InputError::Unreadable;
        file.cause = errno;
        ::close(fd);
        return file;
    }
    if (!S_ISREG(st.st_mode)) {
        file.error = InputError::NotRegular;
        file.type = st.st_mode & S_IFMT;
        ::close(fd);
        return file;
    }
    file.fd = fd;
    file.device = st.st_dev;
    file.inode = st.st_ino;
    return file;
}

std::int64_t modifiedMillis(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
}

} // namespace ht2207k::trend
