/*
 * Replaces the program's global new and delete to track requested bytes. Allocate adds a block's
 * size to a running total, Release subtracts it again, and the highest total since a reset is
 * kept. Array forms are counted too, since the library's defaults forward to these.
 */
#include "bench/heap_count.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::int64_t> g_heap{0};  // bytes allocated now
std::atomic<std::int64_t> g_peak{0};  // the most since the last reset

void Count(std::int64_t bytes) {
  const std::int64_t now = g_heap += bytes;
  std::int64_t peak = g_peak;
  // A failed exchange reloads peak, so the loop ends once another thread has stored a total at
  // least as high.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

// Each block keeps its size and where it starts just before the address handed out.
void* Allocate(std::size_t size, std::size_t align) {
  const std::size_t offset = std::max<std::size_t>(align, 16);
  // Size 20 at alignment 16 takes 48 bytes: 16 for the header, then 20 rounded up to 32.
  void* block = std::aligned_alloc(offset, (size + offset + offset - 1) / offset * offset);
  if (block == nullptr) throw std::bad_alloc();
  char* p = static_cast<char*>(block) + offset;
  reinterpret_cast<std::size_t*>(p)[-1] = size;
  reinterpret_cast<std::size_t*>(p)[-2] = offset;
  Count(static_cast<std::int64_t>(size));
  return p;
}

void Release(void* p) {
  if (p == nullptr) return;
  const std::size_t size = static_cast<std::size_t*>(p)[-1], offset = static_cast<std::size_t*>(p)[-2];
  Count(-static_cast<std::int64_t>(size));
  std::free(static_cast<char*>(p) - offset);
}

}  // namespace

namespace bw::bench {

std::int64_t HeapNow() {
  return g_heap;
}

std::int64_t HeapPeak() {
  return g_peak;
}

std::int64_t ResetHeapPeak() {
  const std::int64_t now = g_heap;
  g_peak = now;
  return now;
}

}  // namespace bw::bench

void* operator new(std::size_t size) {
  return Allocate(size, 16);
}
void* operator new(std::size_t size, std::align_val_t align) {
  return Allocate(size, static_cast<std::size_t>(align));
}
void operator delete(void* p) noexcept {
  Release(p);
}
// The size argument can be ignored because the header holds it.
void operator delete(void* p, std::size_t) noexcept {
  Release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  Release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  Release(p);
}
