// Writes the filter tables of one variant (placeholder until the converter lands).
#include <cstdio>
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  FILE* f = std::fopen(argv[2], "w");
  if (!f) return 1;
  std::fprintf(f, "// %s-filter tables\n", argv[1]);
  return std::fclose(f) == 0 ? 0 : 1;
}
