// SPDX-FileCopyrightText: 2026 the hello-world authors
// SPDX-License-Identifier: MIT

// The floor, then closing standard output as hello-world does.
#include <unistd.h>
int main(void) { return write(1, "Hello, World!\n", 14) == 14 && close(1) == 0 ? 0 : 1; }
