// SPDX-FileCopyrightText: 2026 the hello-world authors
// SPDX-License-Identifier: MIT

// Prints, for each errno the test table names, its name and the text this
// target's C library gives it: the table's expected reports come from the
// library the program is linked with, not from one library's wording.
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
void print(const char *name, int value)
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg,concurrency-mt-unsafe)
    std::printf("%s\t%s\n", name, std::strerror(value));
}
} // namespace

int main()
{
    print("EAGAIN", EAGAIN);
    print("EBADF", EBADF);
    print("ECONNREFUSED", ECONNREFUSED);
    print("EFBIG", EFBIG);
    print("EINTR", EINTR);
    print("EINVAL", EINVAL);
    print("EIO", EIO);
    print("ENOSPC", ENOSPC);
    print("EPIPE", EPIPE);
    return 0;
}
