// musl applies the program's PT_GNU_RELRO range (the relocated pointers that
// must stay read-only: the GOT, .init_array, vtables) in its dynamic loader
// only; a static program starts with the range still writable. The program's
// first constructor makes it read-only, as a dynamic loader would once it
// has relocated the program, which musl's static start-up has by then done.
#include <cstddef>
#include <cstdint>
#include <elf.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>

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
    std::uintptr_t base = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (phdr[i].p_type == PT_PHDR) {
            base = headers - phdr[i].p_vaddr;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (phdr[i].p_type == PT_GNU_RELRO) {
            // Whole pages: the linker ends the range on a page boundary.
            const std::uintptr_t start = (base + phdr[i].p_vaddr) & ~(page - 1);
            const std::uintptr_t end = (base + phdr[i].p_vaddr + phdr[i].p_memsz) & ~(page - 1);
            // A failure leaves the range as writable as it was: nothing to report.
            static_cast<void>(mprotect(reinterpret_cast<void *>(start), end - start, PROT_READ));
        }
    }
    // NOLINTEND(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)
}

} // namespace
