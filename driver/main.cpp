#include "driver/operations.h"

// Each program is built with the converter's filters of its variant: 1 long
// (vctool), 0 short (vctool-short).
int main(int argc, char** argv) {
  return VctoolMain(argc, argv, VCTOOL_LONG_FILTER ? FilterVariant::kLong : FilterVariant::kShort);
}
