#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace
{

// Closes the descriptor under std::cout. Some file systems (NFS, FUSE with
// write-back caching) accept the write and report the error only here.
// The stream and its C stdio buffer stay valid and empty, so the flushes in
// exit processing find nothing to write.
int close_stdout()
{
#ifdef _WIN32
    return _close(1);
#else
    return close(STDOUT_FILENO);
#endif
}

// One line on standard error, built on the stack: the report has to get out
// even when no memory is left.
void report_write_error(int reason)
{
    std::array<char, 160> line{};
    std::size_t size = 0;
    const auto append = [&](std::string_view text) {
        for (const char character : text.substr(0, line.size() - 1 - size)) {
            line.at(size++) = character;
        }
    };
    append("hello: write error");
    if (reason != 0) {
        append(": ");
        // NOLINTNEXTLINE(concurrency-mt-unsafe): the program has one thread.
        append(std::strerror(reason));
    }
    line.at(size++) = '\n';
    // stderr is unbuffered, so this is one write.
    static_cast<void>(std::fwrite(line.data(), 1, size, stderr));
}

} // namespace

int main()
{
    errno = 0;
    std::cout << "Hello, World!" << std::endl;

    // std::endl has flushed, so a write the system refused has set badbit by
    // now, and errno still holds the reason it gave. Saying nothing and
    // exiting 0 would tell the caller that the line was delivered.
    if (!std::cout) {
        report_write_error(errno);
        return 1;
    }
    if (close_stdout() != 0) {
        report_write_error(errno);
        return 1;
    }
    return 0;
}
