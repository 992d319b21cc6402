/*
 * Counts heap calls made on the calling thread between startCounting and stopCounting. Under
 * AddressSanitizer, it installs the sanitizer's allocation and free hooks. Otherwise it replaces
 * the C allocation functions with versions that count and then forward to glibc's __libc_ entry
 * points. It also routes every operator new and delete through malloc and free, so each one counts
 * once. The flag and the counter are thread_local, so allocations on other threads never count.
 */
#include "HeapCalls.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TOLVAQUEN_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVAQUEN_HEAP_HOOKS 1
#endif
#endif

namespace
{
// Each thread has its own flag and counter, and counting starts off.
thread_local bool counting = false;
thread_local int calls = 0;

void noteCall() noexcept
{
    if (counting)
        ++calls;
}
} // namespace

// Resets the counter, so a second start discards the earlier count.
void HeapCalls::startCounting() noexcept
{
    calls = 0;
    counting = true;
}

int HeapCalls::stopCounting() noexcept
{
    counting = false;
    return calls;
}

#if TOLVAQUEN_HEAP_HOOKS

#include <sanitizer/allocator_interface.h>

// AddressSanitizer owns malloc and operator new and would clash with replacements; its
// allocator reports every allocation and every free to these hooks instead.
namespace
{
void onAllocation (const volatile void*, std::size_t) { noteCall(); }
void onFree (const volatile void*) { noteCall(); }

// The hooks are installed during static initialisation by this constant's initialiser.
[[maybe_unused]] const auto hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onAllocation, onFree);
} // namespace

#else

#include <malloc.h>

// glibc's own allocator under the names it exports for allocators that wrap it.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void __libc_free (void*);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
extern "C" void* __libc_valloc (std::size_t);
extern "C" void* __libc_pvalloc (std::size_t);

extern "C" {
void* malloc (std::size_t size) noexcept
{
    noteCall();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    noteCall();
    return __libc_calloc (count, size);
}

void* realloc (void* block, std::size_t size) noexcept
{
    noteCall();
    return __libc_realloc (block, size);
}

// Fails with ENOMEM when count * size would overflow. For example, size 16 with count above
// SIZE_MAX / 16 fails this way without reaching glibc, though the call is still counted.
void* reallocarray (void* block, std::size_t count, std::size_t size) noexcept
{
    noteCall();

    if (size != 0 && count > SIZE_MAX / size)
    {
        errno = ENOMEM;
        return nullptr;
    }

    return __libc_realloc (block, count * size);
}

void free (void* block) noexcept
{
    // free(nullptr) is not counted; only releasing a block counts.
    if (block != nullptr)
        noteCall();

    __libc_free (block);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    noteCall();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    noteCall();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    noteCall();

    // The alignment must be a power of two and a multiple of sizeof(void*). On 64-bit, 24 fails
    // the power test and 4 fails the multiple test. On failure *result is left untouched.
    if (alignment == 0 || alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    auto* block = __libc_memalign (alignment, size);

    if (block == nullptr)
        return ENOMEM;

    *result = block;
    return 0;
}

void* valloc (std::size_t size) noexcept
{
    noteCall();
    return __libc_valloc (size);
}

void* pvalloc (std::size_t size) noexcept
{
    noteCall();
    return __libc_pvalloc (size);
}
}

// operator new and delete go through the functions above, so each allocation counts once
// however the standard library itself is linked.
namespace
{
void* allocate (std::size_t size)
{
    // A zero-size request asks for 1 byte. A null result becomes std::bad_alloc.
    if (auto* block = std::malloc (size == 0 ? 1 : size))
        return block;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    const auto align = static_cast<std::size_t> (alignment);

    // The size is rounded up to a multiple of the alignment, so 10 bytes at 16 asks for 16.
    if (auto* block = std::aligned_alloc (align, (size + align - 1) / align * align))
        return block;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    const auto align = static_cast<std::size_t> (alignment);
    return std::aligned_alloc (align, (size + align - 1) / align * align);
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
{
    return operator new (size, alignment, tag);
}

// Every delete form goes through free, so deleting a non-null pointer counts once and deleting
// null counts nothing.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

#endif
