// SPDX-FileCopyrightText: 2026 the hello-world authors
// SPDX-License-Identifier: MIT

// The floor: the least a static C program can do to print the line.
#include <unistd.h>
int main(void) { return write(1, "Hello, World!\n", 14) == 14 ? 0 : 1; }
