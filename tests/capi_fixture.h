// Shared by the C API's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "vctool/vctool.h"

namespace capi_test {

// The room a library object asks for; a size it cannot give fails the test.
template <typename Object>
size_t RoomFor(vctool_status (*room)(const Object*, size_t, size_t*), const Object* object, size_t n) {
  size_t r = 0;
  EXPECT_EQ(room(object, n, &r), VCTOOL_OK);
  return r;
}

}  // namespace capi_test
