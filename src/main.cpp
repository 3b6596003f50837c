// SPDX-FileCopyrightText: 2026 the hello-world authors
// SPDX-License-Identifier: MIT

#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace
{

constexpr std::size_t longest_reason = 128;
using Text = std::array<char, longest_reason>;

// strerror_r comes in two forms: the XSI one returns 0 and writes the text
// into the buffer, the GNU one returns the text, which may be a constant.
[[maybe_unused]] const char *text_of(int result, const char *buffer)
{
    return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char *text_of(const char *result, const char * /*buffer*/) { return result; }

// The C library's text for an errno, or null. Nothing here takes heap
// memory, so the report gets out even when none is left: strerror would
// build the text of an errno it has no message for on the heap,
// strerror_r builds it in the buffer.
const char *library_text(int reason, Text &buffer)
{
#ifdef _WIN32
    // msvcrt has no strerror_r, and the next call overwrites the text.
    // NOLINTNEXTLINE(concurrency-mt-unsafe): one thread.
    const char *text = std::strerror(reason);
    if (text == nullptr) {
        return nullptr;
    }
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
    static_cast<void>(std::snprintf(buffer.data(), buffer.size(), "%s", text));
    return buffer.data();
#else
    return text_of(strerror_r(reason, buffer.data(), buffer.size()), buffer.data());
#endif
}

// Says on standard error that the line did not get out, with the system's
// reason. An errno the C library has no text for gets its catch-all text
// ("No error information", "Unknown error", even "Success"): the one it
// also gives a number that surely names no error. Such an errno is named
// by its number, as glibc names it.
void report_write_error(int reason)
{
    Text buffer{};
    Text unknown_buffer{};
    const char *text = library_text(reason, buffer);
    const char *unknown = library_text(INT_MAX, unknown_buffer);
    // The C library's formatting, because the report is one line of text;
    // stderr is unbuffered, so it is formatted on the stack and written once.
    // NOLINTBEGIN(cppcoreguidelines-pro-type-vararg)
    if (text == nullptr || *text == '\0' ||
        (unknown != nullptr && std::strcmp(text, unknown) == 0)) {
        static_cast<void>(std::snprintf(buffer.data(), buffer.size(), "Unknown error %d", reason));
        text = buffer.data();
    }
    static_cast<void>(std::fprintf(stderr, "hello-world: write error%s%s\n",
                                   reason != 0 ? ": " : "", reason != 0 ? text : ""));
    // NOLINTEND(cppcoreguidelines-pro-type-vararg)
}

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

} // namespace

int main()
{
    errno = 0;
    std::cout << "Hello, World!" << std::endl;

    // std::endl has flushed, so a write the system refused has been seen by
    // now, and errno still holds the reason it gave. Saying nothing and
    // exiting 0 would tell the caller that the line was delivered. The C
    // stream's error indicator is checked too: glibc's fwrite reports a
    // failed flush of a line-buffered stream (a terminal) only there, and
    // that is how libc++ writes the line end.
    if (!std::cout || std::ferror(stdout) != 0) {
        report_write_error(errno);
        return 1;
    }
    // The line is out. EBADF here only says that the descriptor could not
    // be closed, as when a Windows parent protects the handle from closing;
    // every other error is one the system found in delivering the data.
    if (close_stdout() != 0 && errno != EBADF) {
        report_write_error(errno);
        return 1;
    }
    return 0;
}
