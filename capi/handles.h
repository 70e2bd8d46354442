// What every object of the C API shares: where its memory comes from, how a
// call checks the handle it is given, and how a room is reported. Each part
// of libvctool (capi/*.cpp but recording.cpp) is an object of its own in the
// static library, so that a program links only the parts it calls.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>

#include "vctool/vctool.h"

namespace capi {

// An object in memory of its own (create) or in the caller's (init): the
// C library's allocator or none, so that the library needs nothing of the
// C++ runtime. Only an object of its own is freed by destroy.
template <typename Object>
Object* Place(void* memory, bool own) {
  static_assert(std::is_trivially_destructible_v<Object>);
  auto* object = ::new (memory) Object;
  object->ownMemory = own;
  return object;
}

template <typename Object>
Object* NewObject() {
  void* memory = std::malloc(sizeof(Object));
  return memory != nullptr ? Place<Object>(memory, true) : nullptr;
}

// Memory the caller gives for an object: enough of it, aligned for it.
template <typename Object>
vctool_status CallersMemory(void* memory, size_t size, Object** object) {
  if (memory == nullptr || object == nullptr) return VCTOOL_ERROR_NULL;
  *object = nullptr;
  if (size < sizeof(Object) || reinterpret_cast<uintptr_t>(memory) % alignof(Object) != 0) {
    return VCTOOL_ERROR_NO_MEMORY;
  }
  return VCTOOL_OK;
}

// The end of every init: once memory and arguments are found sound, the
// object is made in the caller's memory and started.
template <typename Object, typename Start>
vctool_status InitIn(void* memory, Object** object, Start start) {
  Object* o = Place<Object>(memory, false);
  start(*o);
  *object = o;
  return VCTOOL_OK;
}

// The end of every create, once the arguments are found sound: the object
// in memory of its own, started.
template <typename Object, typename Start>
vctool_status CreateIn(Object** object, Start start) {
  auto* o = NewObject<Object>();
  if (o == nullptr) return VCTOOL_ERROR_NO_MEMORY;
  start(*o);
  *object = o;
  return VCTOOL_OK;
}

template <typename Object>
void FreeObject(Object* object) {
  object->kind = 0;
  if (object->ownMemory) std::free(object);
}

// Whether a handle given to a call is one of the kind the call takes.
template <typename Object>
bool Is(const Object* object, uint32_t kind) {
  return object != nullptr && object->kind == kind;
}

// The status of a handle that is not one of kind: null, or another kind.
template <typename Object>
vctool_status HandleStatus(const Object* object) {
  return object == nullptr ? VCTOOL_ERROR_NULL : VCTOOL_ERROR_HANDLE;
}

// The pointers of a process call: both counts' places, and each buffer
// unless its count is 0.
inline bool BlockPointersGiven(const void* in, size_t count, const size_t* used, const void* out, size_t room,
                        const size_t* written) {
  return used != nullptr && written != nullptr && (in != nullptr || count == 0) && (out != nullptr || room == 0);
}

// Room for a count of 16-bit values whose bytes a size_t holds, as a caller
// allocating it computes them.
inline vctool_status Room(size_t count, size_t* room) {
  if (count > SIZE_MAX / sizeof(uint16_t)) {
    *room = 0;
    return VCTOOL_ERROR_TOO_LARGE;
  }
  *room = count;
  return VCTOOL_OK;
}

}  // namespace capi
