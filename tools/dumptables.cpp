// Prints the converter's coefficient tables of the variant it is built with,
// one per line: name, phases (or 1), rate the prototype runs at, scale in
// bits, then the stored half of the prototype. Used to draw the filters.
//
// Phases and rates come from the rate conversions each table serves: a
// prototype runs at the source rate times the conversion's up step.
#include <cstdio>

#include "resample/conversions.h"
#include "resample/tables.h"

namespace {

template <int N>
void Dump(const char* name, const Conversion& c, int scaleBits, const int16_t (&table)[N]) {
  const unsigned rate = static_cast<unsigned>(c.sourceRate) * c.up;
  std::printf("%s %d %u %d", name, c.up, rate, scaleBits);
  for (int16_t v : table) std::printf(" %d", v);
  std::printf("\n");
}

}  // namespace

int main() {
  // Every conversion, each table once (two conversions share the 49-phase
  // table, two the decimation table).
  for (const Conversion& c : kConversions) {
    if (c.routine == &ConverterKernels::interp144) Dump("INTERPTAB2", c, 15, INTERPTAB2);
    if (c.routine == &ConverterKernels::interp211) Dump("INTERPTAB3", c, 15, INTERPTAB3);
    if (c.routine == &ConverterKernels::interp11025) Dump("INTERPTAB49", c, 15, INTERPTAB49);
    if (c.routine == &ConverterKernels::decim11025) Dump("DECIMTAB", c, 15, DECIMTAB);
    if (c.routine == &ConverterKernels::decimHalf) Dump("DECIMTABHALF", c, 16, DECIMTABHALF);
    if (c.routine == &ConverterKernels::decimQuarter) Dump("DECIMTABQRTR", c, 16, DECIMTABQRTR);
  }
  return 0;
}
