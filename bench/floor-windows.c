// SPDX-FileCopyrightText: 2026 the hello-world authors
// SPDX-License-Identifier: MIT

// The floor on Windows: one WriteFile of the 15 bytes.
#include <windows.h>
int main(void)
{
    DWORD written = 0;
    return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "Hello, World!\r\n", 15, &written, NULL) &&
                   written == 15
               ? 0
               : 1;
}
