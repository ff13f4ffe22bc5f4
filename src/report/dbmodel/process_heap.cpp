// The program's operator new and delete: small pieces come from one bump
// region kept for the life of the process, so a request pays neither
// malloc's bookkeeping for them nor their release one by one. Larger pieces
// (pages, long values, big vectors) and everything once the region is full
// go to malloc as before, so the region adds at most its own size to the
// process's peak memory. Left out of sanitizer builds, whose own allocator
// does the checking.
#include <cstdlib>
#include <new>

#include "report/dbmodel/bump_region.h"

namespace {

// Pieces above this size are few and often freed early (pages dropped from
// the page cache); they stay with malloc.
constexpr size_t kLargestPiece = 1024;
constexpr size_t kRegionSize = size_t{1} << 20;

// In .bss: untouched parts of the region cost no memory.
alignas(jetstruct::dbmodel::BumpRegion::kAlignment) std::byte region_bytes[kRegionSize];
constinit jetstruct::dbmodel::BumpRegion region(region_bytes, kRegionSize);

void* AllocateFromMalloc(size_t size) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* p = std::malloc(size)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void* Allocate(size_t size) {
  if (size <= kLargestPiece) {
    if (void* p = region.Allocate(size)) return p;
  }
  return AllocateFromMalloc(size);
}

void Release(void* p) noexcept {
  if (!region.Owns(p)) std::free(p);
}

void Release(void* p, size_t size) noexcept {
  if (region.Owns(p)) {
    region.Release(p, size);
  } else {
    std::free(p);
  }
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t size) noexcept { Release(p, size); }
void operator delete[](void* p, size_t size) noexcept { Release(p, size); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
