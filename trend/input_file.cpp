/*
 * Opens regular files and reads them in chunks. openInput leaves a descriptor in `fd` only on
 * success; readToEnd takes it over and closes it, so its caller must not close it again.
 * readWholeFile joins the two and gathers the chunks in one string.
 */
#include "trend/input_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
    // Asked of the descriptor, not the path, so the answer holds for the file that was opened even
    // if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        file.error = InputError::Unreadable;
        // Kept before the close, which may change errno.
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
    // 5 s and 250,000,000 ns give 5250; anything below a millisecond is dropped.
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
}

int readToEnd(int fd, const std::function<void(std::string_view)>& take) {
    std::vector<char> buffer(256 * 1024);
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
        // The chunk is valid only during this call, as the next read overwrites the buffer.
        take({buffer.data(), static_cast<std::size_t>(n)});
    }
    ::close(fd);
    return error;
}

WholeFile readWholeFile(const std::string& path) {
    WholeFile whole;
    const InputFile file = openInput(path);
    whole.error = file.error;
    whole.cause = file.cause;
    whole.type = file.type;
    if (file.fd < 0)
        return whole;
    struct stat st {};
    if (::fstat(file.fd, &st) == 0)
        whole.modified = modifiedMillis(st);
    // After a failed read, `content` still holds what came before it.
    whole.cause = readToEnd(file.fd, [&](std::string_view chunk) { whole.content += chunk; });
    if (whole.cause != 0)
        whole.error = InputError::Unreadable;
    return whole;
}

} // namespace ht2207k::trend
