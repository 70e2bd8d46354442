// Prints the converter's coefficient tables of the variant it is built with,
// one per line: name, phases (or 1), rate the prototype runs at, scale in
// bits, then the stored half of the prototype. Used to draw the filters.
#include <cstdio>

#include "resample/tables.h"

namespace {

template <int N>
void Dump(const char* name, int phases, int rate, int scaleBits, const int16_t (&table)[N]) {
  std::printf("%s %d %d %d", name, phases, rate, scaleBits);
  for (int16_t v : table) std::printf(" %d", v);
  std::printf("\n");
}

}  // namespace

int main() {
  Dump("INTERPTAB2", 2, 14400, 15, INTERPTAB2);
  Dump("INTERPTAB3", 3, 21600, 15, INTERPTAB3);
  Dump("INTERPTAB49", 49, 352800, 15, INTERPTAB49);
  Dump("DECIMTAB", 32, 352800, 15, DECIMTAB);
  Dump("DECIMTABHALF", 1, 22050, 16, DECIMTABHALF);
  Dump("DECIMTABQRTR", 1, 44100, 16, DECIMTABQRTR);
  return 0;
}
