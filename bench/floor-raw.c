// SPDX-FileCopyrightText: 2026 the hello-world authors
// SPDX-License-Identifier: MIT

// The physical floor on x86-64: a static program without a C library that
// makes one write(2) of the line and one exit_group(2), and nothing else.
// Nothing that prints the line can start and end in less.
static long call(long number, long a, long b, long c)
{
    long result;
    __asm__ volatile("syscall"
                     : "=a"(result)
                     : "a"(number), "D"(a), "S"(b), "d"(c)
                     : "rcx", "r11", "memory");
    return result;
}

// The entry point the linker takes, in place of a C library's.
// cppcheck-suppress unusedFunction
void _start(void)
{
    static const char line[] = "Hello, World!\n";
    long written = call(1, 1, (long)line, sizeof line - 1); // write
    call(231, written == sizeof line - 1 ? 0 : 1, 0, 0);    // exit_group
    __builtin_unreachable();
}
