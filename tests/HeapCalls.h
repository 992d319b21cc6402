#pragma once

// Counts the heap calls made on one thread: every allocation function of C and C++ (malloc,
// calloc, realloc, the aligned forms, operator new in all its forms) and every free of a block.
// The test binary takes these functions over for the whole process; only the thread that
// starts counting is counted.
namespace HeapCalls
{
void startCounting() noexcept;

// The heap calls since startCounting on this thread.
int stopCounting() noexcept;
} // namespace HeapCalls
