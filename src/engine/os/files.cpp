/*
 * Reads and writes whole files through POSIX descriptors with all-or-nothing results: a short read
 * yields no data, and a failed write removes its temporary file and leaves the target as it was.
 */
#include "engine/os/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace vx {

std::optional<std::string> readSmallFile(const std::filesystem::path& path, std::size_t cap) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> bytes;
    struct stat st {};
    // Checked on the open descriptor, so type and size belong to the very file being read. A size
    // equal to cap is accepted.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= cap) {
        std::string data(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t got = 0;
        while (got < data.size()) {
            ssize_t n = ::read(fd, data.data() + got, data.size() - got);
            if (n < 0 && errno == EINTR) continue;
            // Zero means the file shrank after fstat; got then falls short and the caller gets
            // nothing.
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (got == data.size()) bytes = std::move(data);
    }
    ::close(fd);
    return bytes;
}

namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

bool writeAtomically(const std::filesystem::path& target, std::string_view bytes, std::string& error) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = target;
    temp += ".part" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot create " + temp.string() + ": " + std::strerror(errno);
        return false;
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // a file without its content.
    bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // close() stands first so that it runs even when writing failed.
    written = ::close(fd) == 0 && written;
    if (written && ::rename(temp.c_str(), target.c_str()) == 0) return true;
    error = "cannot write " + target.string() + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
}

}  // namespace vx
