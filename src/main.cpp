#include <array>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <limits>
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

// One line of text built on the stack: the report has to get out even when
// no memory is left.
class Line
{
  public:
    void append(std::string_view text)
    {
        for (const char character : text.substr(0, room())) {
            text_.at(size_++) = character;
        }
    }

    void append(int number)
    {
        std::array<char, std::numeric_limits<int>::digits10 + 2> digits{};
        char *const first = digits.data();
        char *const last = std::to_chars(first, std::next(first, digits.size()), number).ptr;
        append(std::string_view(first, static_cast<std::size_t>(std::distance(first, last))));
    }

    // Where the text goes on, and how much fits there before the line end:
    // strerror_r writes the reason's text in place.
    char *end() { return std::next(text_.data(), static_cast<std::ptrdiff_t>(size_)); }
    [[nodiscard]] std::size_t room() const { return text_.size() - 1 - size_; }

    std::string_view finish()
    {
        text_.at(size_++) = '\n';
        return {text_.data(), size_};
    }

  private:
    static constexpr std::size_t capacity = 160;
    std::array<char, capacity> text_{};
    std::size_t size_ = 0;
};

// strerror_r comes in two forms: the XSI one returns 0 and writes the text
// into the buffer, the GNU one returns the text, which may be a constant.
[[maybe_unused]] const char *text_of(int result, const char *buffer)
{
    return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char *text_of(const char *result, const char * /*buffer*/) { return result; }

// The system's reason for the error. strerror builds the text for an errno it
// has no message for ("Unknown error 200") on the heap, and returns no text
// at all when that fails; strerror_r builds it in the line itself.
void append_reason(Line &line, int reason)
{
    const char *text = nullptr;
#ifdef _WIN32
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the program has one thread.
    text = std::strerror(reason);
#else
    text = text_of(strerror_r(reason, line.end(), line.room() + 1), line.end());
#endif
    if (text != nullptr && *text != '\0') {
        line.append(text); // in place, if strerror_r wrote it at the end
    } else {
        line.append("Unknown error ");
        line.append(reason);
    }
}

void report_write_error(int reason)
{
    Line line;
    line.append("hello-world: write error");
    if (reason != 0) {
        line.append(": ");
        append_reason(line, reason);
    }
    const std::string_view text = line.finish();
    // stderr is unbuffered, so this is one write.
    static_cast<void>(std::fwrite(text.data(), 1, text.size(), stderr));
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
