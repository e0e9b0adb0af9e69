/*
 * Reads a whole file into memory once the opened descriptor has proved to be a regular file within
 * the size cap. ReadRegularFile opens, checks type and size, then reads in blocks; on failure it
 * returns nothing and leaves a phrase for a message in `error`.
 */
#include "engine/core/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

namespace {

std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    return "it is not a regular file";
}

std::string OpenError(int error) {
    if (error == ENOENT) return "it does not exist";
    if (error == EACCES) return "permission denied";
    return std::strerror(error);
}

// Closes the descriptor on every path out.
struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

// A larger unit is used only when it divides exactly, so the text is never rounded: 65536 gives
// "64 KB", but 1536 gives "1536 bytes".
std::string ByteSizeText(size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}

std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, size_t maxBytes, std::string& error) {
    // Non-blocking, so opening a pipe with no writer returns at once; it is then refused by type.
    FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (file.fd < 0) {
        error = OpenError(errno);
        return std::nullopt;
    }
    struct stat st {};
    // Asking the descriptor, not the path, ties the type and size to the very file that is read,
    // even if the path is replaced meanwhile.
    if (::fstat(file.fd, &st) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = KindOf(st.st_mode);
        return std::nullopt;
    }
    const std::string tooLarge = "it is larger than " + ByteSizeText(maxBytes);
    // Refuses before any memory is reserved. A file of exactly maxBytes passes.
    if (static_cast<uintmax_t>(st.st_size) > maxBytes) {
        error = tooLarge;
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(file.fd, buffer, sizeof buffer);
        if (got < 0) {
            // A signal interrupted the call before it delivered data, so the read is simply
            // repeated.
            if (errno == EINTR) continue;
            error = std::string("it cannot be read (") + std::strerror(errno) + ")";
            return std::nullopt;
        }
        if (got == 0) break;
        // The file may grow while it is read; the cap holds all the same.
        if (bytes.size() + static_cast<size_t>(got) > maxBytes) {
            error = tooLarge;
            return std::nullopt;
        }
        // The count is needed: a read may fill only part of the buffer, and the data may contain
        // zero bytes.
        bytes.append(buffer, static_cast<size_t>(got));
    }
    return bytes;
}

} // namespace engine
