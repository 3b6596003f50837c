// SPDX-FileCopyrightText: 2026 the hello-world authors
// SPDX-License-Identifier: MIT

// ARMv5 has no atomic instructions, so clang makes each atomic operation of
// the C++ runtime (call_once, reference counts, the error categories) a call
// to __atomic_* or __sync_*, which no library serves on this target: libgcc
// has __sync_* only, and GCC's libatomic picks its code through IFUNC
// relocations, which musl's static start-up never applies. Linux maps
// helpers into every ARM process at fixed addresses for this (the kernel
// user helpers): a compare-and-swap of a word with the barriers it needs, and
// a barrier. musl takes the same on ARMv5. Every operation here that writes
// is a compare-and-swap loop on the aligned word that holds the object
// (armel is little-endian).
#include <cstddef>
#include <cstdint>

namespace
{

using Compare_and_swap = int(std::uint32_t old_word, std::uint32_t new_word,
                             volatile std::uint32_t *word);
using Barrier = void();

constexpr unsigned bits_per_byte = 8;

// NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)
// The helpers are code, at addresses the kernel fixes: nothing to make const.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
// 0 where the word held old_word and now holds new_word.
Compare_and_swap *const kernel_compare_and_swap = reinterpret_cast<Compare_and_swap *>(0xffff0fc0);
Barrier *const kernel_barrier = reinterpret_cast<Barrier *>(0xffff0fa0);
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// The object's aligned word, and where in it the object lies.
struct Place {
    volatile std::uint32_t *word;
    unsigned shift;
    std::uint32_t mask;
};

template <typename T> Place place_of(volatile void *object)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4);
    const auto address = reinterpret_cast<std::uintptr_t>(object);
    const auto shift = static_cast<unsigned>(address % 4 * bits_per_byte);
    std::uint32_t ones = ~std::uint32_t{0};
    if constexpr (sizeof(T) < 4) {
        ones = (1U << (sizeof(T) * bits_per_byte)) - 1;
    }
    return {reinterpret_cast<volatile std::uint32_t *>(address - address % 4), shift,
            ones << shift};
}
// NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)

template <typename T> T part(const Place &place, std::uint32_t word)
{
    return static_cast<T>((word & place.mask) >> place.shift);
}

template <typename T> std::uint32_t with(const Place &place, std::uint32_t word, T value)
{
    return (word & ~place.mask) | ((static_cast<std::uint32_t>(value) << place.shift) & place.mask);
}

// Replaces the object's value v with change(v), atomically; returns v.
template <typename T, typename Change> T update(volatile void *object, Change change)
{
    const Place place = place_of<T>(object);
    for (;;) {
        const std::uint32_t old_word = *place.word;
        const T old = part<T>(place, old_word);
        if (kernel_compare_and_swap(old_word, with(place, old_word, change(old)), place.word) ==
            0) {
            return old;
        }
    }
}

// Writes desired where the object holds *expected; else stores what it
// holds in *expected.
template <typename T> bool compare_exchange(volatile void *object, T *expected, T desired)
{
    const Place place = place_of<T>(object);
    for (;;) {
        const std::uint32_t old_word = *place.word;
        const T old = part<T>(place, old_word);
        if (old != *expected) {
            kernel_barrier();
            *expected = old;
            return false;
        }
        if (kernel_compare_and_swap(old_word, with(place, old_word, desired), place.word) == 0) {
            return true;
        }
    }
}

template <typename T> T load(const volatile void *object)
{
    kernel_barrier();
    const T value = *static_cast<const volatile T *>(object);
    kernel_barrier();
    return value;
}

template <typename T> void store(volatile void *object, T value)
{
    kernel_barrier();
    *static_cast<volatile T *>(object) = value;
    kernel_barrier();
}

template <typename T> T exchange(volatile void *object, T value)
{
    return update<T>(object, [value](T) { return value; });
}

template <typename T> T fetch_add(volatile void *object, T value)
{
    return update<T>(object, [value](T old) { return static_cast<T>(old + value); });
}

template <typename T> T fetch_sub(volatile void *object, T value)
{
    return update<T>(object, [value](T old) { return static_cast<T>(old - value); });
}

template <typename T> T value_compare_and_swap(volatile void *object, T expected, T desired)
{
    compare_exchange(object, &expected, desired);
    return expected;
}

} // namespace

// The calls clang makes, for objects of 1, 2 and 4 bytes. Every one is
// sequentially consistent, whatever order the caller asks for.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
extern "C" {

std::uint8_t __atomic_load_1(const volatile void *object, int /*order*/)
{
    return load<std::uint8_t>(object);
}
std::uint16_t __atomic_load_2(const volatile void *object, int /*order*/)
{
    return load<std::uint16_t>(object);
}
std::uint32_t __atomic_load_4(const volatile void *object, int /*order*/)
{
    return load<std::uint32_t>(object);
}

void __atomic_store_1(volatile void *object, std::uint8_t value, int /*order*/)
{
    store(object, value);
}
void __atomic_store_2(volatile void *object, std::uint16_t value, int /*order*/)
{
    store(object, value);
}
void __atomic_store_4(volatile void *object, std::uint32_t value, int /*order*/)
{
    store(object, value);
}

std::uint8_t __atomic_exchange_1(volatile void *object, std::uint8_t value, int /*order*/)
{
    return exchange(object, value);
}
std::uint16_t __atomic_exchange_2(volatile void *object, std::uint16_t value, int /*order*/)
{
    return exchange(object, value);
}
std::uint32_t __atomic_exchange_4(volatile void *object, std::uint32_t value, int /*order*/)
{
    return exchange(object, value);
}

bool __atomic_compare_exchange_1(volatile void *object, void *expected, std::uint8_t desired,
                                 bool /*weak*/, int /*success*/, int /*failure*/)
{
    return compare_exchange(object, static_cast<std::uint8_t *>(expected), desired);
}
bool __atomic_compare_exchange_2(volatile void *object, void *expected, std::uint16_t desired,
                                 bool /*weak*/, int /*success*/, int /*failure*/)
{
    return compare_exchange(object, static_cast<std::uint16_t *>(expected), desired);
}
bool __atomic_compare_exchange_4(volatile void *object, void *expected, std::uint32_t desired,
                                 bool /*weak*/, int /*success*/, int /*failure*/)
{
    return compare_exchange(object, static_cast<std::uint32_t *>(expected), desired);
}

std::uint8_t __atomic_fetch_add_1(volatile void *object, std::uint8_t value, int /*order*/)
{
    return fetch_add(object, value);
}
std::uint16_t __atomic_fetch_add_2(volatile void *object, std::uint16_t value, int /*order*/)
{
    return fetch_add(object, value);
}
std::uint32_t __atomic_fetch_add_4(volatile void *object, std::uint32_t value, int /*order*/)
{
    return fetch_add(object, value);
}

std::uint8_t __atomic_fetch_sub_1(volatile void *object, std::uint8_t value, int /*order*/)
{
    return fetch_sub(object, value);
}
std::uint16_t __atomic_fetch_sub_2(volatile void *object, std::uint16_t value, int /*order*/)
{
    return fetch_sub(object, value);
}
std::uint32_t __atomic_fetch_sub_4(volatile void *object, std::uint32_t value, int /*order*/)
{
    return fetch_sub(object, value);
}

// clang knows the __sync_* names as its own built-in functions, so these
// take them as their symbols' names only.
std::uint8_t
sync_val_compare_and_swap_1(volatile void *object, std::uint8_t expected,
                            std::uint8_t desired) __asm__("__sync_val_compare_and_swap_1");
std::uint16_t
sync_val_compare_and_swap_2(volatile void *object, std::uint16_t expected,
                            std::uint16_t desired) __asm__("__sync_val_compare_and_swap_2");
std::uint32_t
sync_val_compare_and_swap_4(volatile void *object, std::uint32_t expected,
                            std::uint32_t desired) __asm__("__sync_val_compare_and_swap_4");

std::uint8_t sync_val_compare_and_swap_1(volatile void *object, std::uint8_t expected,
                                         std::uint8_t desired)
{
    return value_compare_and_swap(object, expected, desired);
}
std::uint16_t sync_val_compare_and_swap_2(volatile void *object, std::uint16_t expected,
                                          std::uint16_t desired)
{
    return value_compare_and_swap(object, expected, desired);
}
std::uint32_t sync_val_compare_and_swap_4(volatile void *object, std::uint32_t expected,
                                          std::uint32_t desired)
{
    return value_compare_and_swap(object, expected, desired);
}

} // extern "C"
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
