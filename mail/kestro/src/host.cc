#include "host.h"

namespace kestro {

Status HostBuffer::Allocate(size_t size) {
  Release();
  // Never ask for zero bytes: some allocators answer null, which is not a
  // failure here.
  void* p = ctl_->alloc(size ? size : 1);
  if (!p) return NoMemory("host alloc");
  data_ = static_cast<uint8_t*>(p);
  size_ = size;
  return Status::Ok();
}

Status HostBuffer::Resize(size_t size) {
  if (!data_) return Allocate(size);
  void* p = ctl_->realloc(data_, size ? size : 1);
  if (!p) return NoMemory("host alloc");
  data_ = static_cast<uint8_t*>(p);
  size_ = size;
  return Status::Ok();
}

void HostBuffer::Release() {
  if (data_) ctl_->free(data_);
  data_ = nullptr;
  size_ = 0;
}

Status ReadAt(const CtlStruct* ctl, uint64_t offset, void* buffer, size_t size, StatusCode shortRead) {
  if (ctl->seek64(ctl->fileHandle, &offset) != 0) return IoError("seek");
  if (size == 0) return Status::Ok();
  if (ctl->read(buffer, 1, size, ctl->fileHandle) != size) return Fail(shortRead, "short read");
  return Status::Ok();
}

}  // namespace kestro
