// Named shared memory blocks (POSIX shm) whose contents live as long as some
// process uses them: the first live user of a name zeroes the block, so a
// block left behind by processes that have all ended starts afresh.
//
// Conventions: Status::Ok() on success; else the errno in systemError() and
// a context naming the operation and the block's name. Opening the name is
// fault point kOpen, sizing it kWrite, mapping it kMap.
#pragma once

#include <cstddef>
#include <string>

#include "common/status.h"

namespace platform {

class SharedMemoryBlock {
 public:
  SharedMemoryBlock() = default;
  ~SharedMemoryBlock();
  SharedMemoryBlock(SharedMemoryBlock&& other) noexcept;
  SharedMemoryBlock& operator=(SharedMemoryBlock&& other) noexcept;
  SharedMemoryBlock(const SharedMemoryBlock&) = delete;
  SharedMemoryBlock& operator=(const SharedMemoryBlock&) = delete;

  // Opens (or creates) the block `name` ("/..." without further '/') of
  // `size` bytes. `*first` tells whether this user found no other live user
  // and zeroed the block.
  static suite::Status Open(const std::string& name, size_t size, SharedMemoryBlock* out, bool* first);
  // Removes the name when no other user holds the block; StatusCode::kBusy
  // with systemError() EBUSY while others use it.
  static suite::Status RemoveIfUnused(const std::string& name);

  void* Data() const { return data_; }
  size_t Size() const { return size_; }
  bool IsOpen() const { return data_ != nullptr; }
  void Close();

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
  int fd_ = -1;
};

}  // namespace platform
