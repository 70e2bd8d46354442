// Writes the converter's coefficient tables of both filter variants as a C++
// header.
//
//   vctool-gentables <out.h>
//
// Every table is the first half of a rectangular-windowed sinc of length N,
// centred between its two middle taps, with its cut-off at the fraction f of
// the Nyquist frequency of the rate the prototype runs at:
//   H[j] = trunc(A * sinc((j - (N - 1) / 2) * f)),  j = 0 .. N/2 - 1,
// sinc(x) = sin(pi x) / (pi x). For the polyphase tables f = 1/u, the input's
// Nyquist frequency in the stream stuffed to u times its rate. The symmetric
// decimators cut off at 5500 Hz, f = 5500 / 11025 at 22050 Hz and
// 5500 / 22050 at 44100 Hz, with A = 2 * 32767 * f: the ideal low-pass
// f * sinc(f n), whose taps sum to 1, in Q16 with 2 * 32767 for the 1 (its
// 32 taps sum to a little less, what the cut tails take).
// The rule is evaluated in double precision and truncated toward zero, so the
// integer tables are fixed by it; the converter itself never sees floating
// point. Each variant's tables become the constant members of its
// FilterTables specialisation (resample/tables.h); the two symmetric tables,
// the same in both variants, are written once.
//
// Each half table is followed by the phase rows derived from it for the
// vector kernels: the full prototype g, mirrored half included, regrouped so
// that the T taps one output meets are contiguous, in the order of the
// samples they meet, newest first:
//   row p = g[p], g[p + u], ..., g[p + u * (T - 1)],  p = 0 .. u - 1.
// An output is then one straight dot product of its row against the line.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

struct TableRule {
  const char* name;
  const char* comment;
  int length;  // N: full length of the symmetric prototype
  // f = cutNum / cutDen; for the polyphase tables 1 / u.
  int cutNum, cutDen;
  double scale;  // A
};

std::vector<int16_t> HalfSinc(const TableRule& rule) {
  std::vector<int16_t> half;
  const double centre = (rule.length - 1) / 2.0;  // never whole: N is even
  for (int j = 0; j < rule.length / 2; ++j) {
    const double x = (j - centre) * rule.cutNum / rule.cutDen;
    const double sinc = std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    half.push_back(static_cast<int16_t>(std::trunc(rule.scale * sinc)));
  }
  return half;
}

// Phase rows of one routine that reads a half table as `phases` phases of
// `taps` taps each (phases x taps is the prototype's full length).
struct RowsRule {
  const char* name;
  const char* comment;
  int phases;  // u of the routine
  int taps;    // T of the routine
};

std::vector<int16_t> PhaseRows(const std::vector<int16_t>& half, const RowsRule& rows) {
  const int length = 2 * static_cast<int>(half.size());
  std::vector<int16_t> out;
  for (int p = 0; p < rows.phases; ++p) {
    for (int m = 0; m < rows.taps; ++m) {
      const int j = p + rows.phases * m;
      out.push_back(half[j < length / 2 ? j : length - 1 - j]);
    }
  }
  return out;
}

bool WriteArray(FILE* f, const char* indent, const char* comment, const char* qualifiers, const char* name,
                const std::vector<int16_t>& words) {
  std::fprintf(f, "\n%s// %s\n%s%sconstexpr int16_t %s[%zu] = {", indent, comment, indent, qualifiers, name,
               words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    std::fprintf(f, "%s%6d,", i % 10 == 0 ? "\n   " : "", words[i]);
  }
  return std::fprintf(f, "\n%s};\n", indent) > 0;
}

bool WriteTable(FILE* f, const char* indent, const char* qualifiers, const TableRule& rule, const RowsRule* rows,
                size_t rowCount) {
  const std::vector<int16_t> half = HalfSinc(rule);
  bool ok = WriteArray(f, indent, rule.comment, qualifiers, rule.name, half);
  for (size_t i = 0; i < rowCount; ++i) {
    if (rows[i].phases * rows[i].taps != rule.length) {
      std::fprintf(stderr, "vctool-gentables: %s does not cover %s\n", rows[i].name, rule.name);
      return false;
    }
    // Aligned to a cache line, so a row of 32 taps never straddles two.
    char comment[160];
    std::snprintf(comment, sizeof comment, "%s: %d rows of %d taps", rows[i].comment, rows[i].phases, rows[i].taps);
    char rowQualifiers[64];
    std::snprintf(rowQualifiers, sizeof rowQualifiers, "alignas(64) %s", qualifiers);
    ok = WriteArray(f, indent, comment, rowQualifiers, rows[i].name, PhaseRows(half, rows[i])) && ok;
  }
  return ok;
}

// The tables of one variant: the members of its FilterTables specialisation.
bool WriteVariant(FILE* f, bool longFilter) {
  const int taps = longFilter ? 32 : 16;  // taps per output of the interpolators

  // The short 49-phase and decimation tables are scaled down so that the
  // gain per phase stays near one with half the taps (the short decimator
  // even a little above it).
  struct Generated {
    TableRule rule;
    RowsRule rows[2];
    size_t rowCount;
  };
  const Generated tables[] = {
      {{"INTERPTAB2", "Q15 half of the x2 interpolation prototype", 2 * taps, 1, 2, 32767.0},
       {{"INTERPROWS2", "Q15 phase rows of INTERPTAB2 for HLINTERPBUF_144", 2, taps}},
       1},
      {{"INTERPTAB3", "Q15 half of the x3 interpolation prototype", 3 * taps, 1, 3, 32767.0},
       {{"INTERPROWS3", "Q15 phase rows of INTERPTAB3 for HLINTERPBUF_211", 3, taps}},
       1},
      {{"INTERPTAB49", "Q15 half of the 49-phase interpolation prototype", 49 * taps, 1, 49,
        longFilter ? 32767.0 : 32767.0 * 47 / 49},
       {{"INTERPROWS49", "Q15 phase rows of INTERPTAB49 for HLINTERPBUF_11025 and HLINTERPBUF_22050", 49,
         taps}},
       1},
      {{"DECIMTAB", "Q15 half of the polyphase decimation prototype, cut-off at 1/49 of its Nyquist",
        longFilter ? 1024 : 512, 1, 49, longFilter ? 32767.0 * 29 / 49 : 32767.0 * 31 / 49},
       {{"DECIMROWS11025", "Q15 phase rows of DECIMTAB for HLDECIMBUF_11025", 32, taps},
        {"DECIMROWS22050", "Q16 phase rows of DECIMTAB for HLDECIMBUF_22050", 16, 2 * taps}},
       2},
  };
  bool ok = std::fprintf(f, "\n// The %s-filter variant.\ntemplate <>\nstruct FilterTables<FilterVariant::k%s> {\n",
                         longFilter ? "long" : "short", longFilter ? "Long" : "Short") > 0;
  for (const Generated& t : tables) ok = WriteTable(f, "  ", "static ", t.rule, t.rows, t.rowCount) && ok;
  return std::fprintf(f, "};\n") > 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vctool-gentables <out.h>\n");
    return 2;
  }
  // The same in both variants.
  const TableRule symmetric[] = {
      {"DECIMTABHALF", "Q16 half of the 32-tap HLDECIMBUFHALF22050 filter at 22050 Hz, cut-off at 5500 Hz", 32,
       5500, 11025, 2 * 32767.0 * 5500 / 11025},
      {"DECIMTABQRTR", "Q16 half of the 32-tap HLDECIMBUFQRTR44100 filter at 44100 Hz, cut-off at 5500 Hz", 32,
       5500, 22050, 2 * 32767.0 * 5500 / 22050},
  };

  FILE* f = std::fopen(argv[1], "w");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  bool ok = std::fprintf(f, "// Generated by vctool-gentables; do not edit. Included by resample/tables.h.\n"
                            "#pragma once\n") > 0;
  ok = WriteVariant(f, true) && ok;
  ok = WriteVariant(f, false) && ok;
  std::fprintf(f, "\n// Both variants.\n");
  for (const TableRule& t : symmetric) ok = WriteTable(f, "", "inline ", t, nullptr, 0) && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::fprintf(stderr, "vctool-gentables: cannot write %s\n", argv[1]);
  return ok ? 0 : 1;
}
