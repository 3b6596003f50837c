// SPDX-FileCopyrightText: 2026 the hello-world authors
// SPDX-License-Identifier: MIT

// musl applies the program's PT_GNU_RELRO range (the relocated pointers that
// must stay read-only: the GOT, .init_array, vtables) in its dynamic loader
// only; a static program starts with the range still writable. The program's
// first constructor makes it read-only, as a dynamic loader would once it
// has relocated the program, which musl's static start-up has by then done.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <elf.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>

// The linker defines it at the program's dynamic section, wherever the
// program was loaded; hidden, so that it is reached relative to the code.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" [[gnu::visibility("hidden")]] const ElfW(Dyn) _DYNAMIC[];

namespace
{

[[gnu::constructor(101)]] void protect_relro()
{
    const std::uintptr_t headers = getauxval(AT_PHDR);
    const std::size_t count = getauxval(AT_PHNUM);
    const std::uintptr_t page = getauxval(AT_PAGESZ);
    // The kernel hands over the program headers as an address and a count.
    // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)
    // NOLINTBEGIN(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    const auto *phdr = reinterpret_cast<const ElfW(Phdr) *>(headers);
    // Where the program was loaded: the dynamic section's address less the
    // one its header names (GNU ld writes no PT_PHDR into a static PIE).
    std::uintptr_t base = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (phdr[i].p_type == PT_DYNAMIC) {
            base = reinterpret_cast<std::uintptr_t>(_DYNAMIC) - phdr[i].p_vaddr;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (phdr[i].p_type != PT_GNU_RELRO) {
            continue;
        }
        const std::uintptr_t low = phdr[i].p_vaddr;
        const std::uintptr_t high = low + phdr[i].p_memsz;
        // Whole pages: the linker ends the range on the largest page its
        // processor's kernels use, which may lie past the segment's mapped
        // end where the pages are smaller.
        std::uintptr_t end = high & ~(page - 1);
        for (std::size_t j = 0; j < count; ++j) {
            const ElfW(Phdr) &load = phdr[j];
            if (load.p_type == PT_LOAD && load.p_vaddr <= low &&
                low < load.p_vaddr + load.p_memsz) {
                const std::uintptr_t mapped =
                    (load.p_vaddr + load.p_memsz + page - 1) & ~(page - 1);
                end = std::min(end, mapped);
            }
        }
        const std::uintptr_t start = low & ~(page - 1);
        if (start < end) {
            // A failure leaves the range as writable as it was: nothing to report.
            static_cast<void>(
                mprotect(reinterpret_cast<void *>(base + start), end - start, PROT_READ));
        }
    }
    // NOLINTEND(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)
}

} // namespace
