// Replaces the global allocation functions of a test program so that the
// platform's allocation fault point can make the Nth `new` throw
// std::bad_alloc (and the Nth nothrow `new` give null). Linked only into test
// programs that ask for it (CMake target test_failing_allocator).
#include <cstdlib>
#include <new>

#include "platform/fault_injection.h"

namespace {

void* Allocate(std::size_t size) noexcept {
  if (platform::FaultAt(platform::FaultPoint::kAllocate) != 0) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
