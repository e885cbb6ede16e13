#pragma once

// A benchmark program that links bench_heap counts every allocation made through new, aligned ones
// too, so that it can report the most heap memory held at once.

#include <cstdint>

namespace bw::bench {

// Bytes allocated through new and not yet freed.
[[nodiscard]] std::int64_t HeapNow();

// The most held since the last ResetHeapPeak (or the start).
[[nodiscard]] std::int64_t HeapPeak();

// Starts the peak again from what is held now, which it returns.
std::int64_t ResetHeapPeak();

}  // namespace bw::bench
