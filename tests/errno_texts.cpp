// Prints, for each errno the test table names, its name and the text this
// target's C library gives it: the table's expected reports come from the
// library the program is linked with, not from one library's wording.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
struct Errno {
    const char *name;
    int value;
};
constexpr std::array<Errno, 7> names{{
    {"EAGAIN", EAGAIN},
    {"EBADF", EBADF},
    {"EFBIG", EFBIG},
    {"EINVAL", EINVAL},
    {"EIO", EIO},
    {"ENOSPC", ENOSPC},
    {"EPIPE", EPIPE},
}};
} // namespace

int main()
{
    for (const auto &error : names) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg,concurrency-mt-unsafe)
        std::printf("%s\t%s\n", error.name, std::strerror(error.value));
    }
    return 0;
}
