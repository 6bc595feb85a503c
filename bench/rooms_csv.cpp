// Writes the benchmark rooms as a rooms file: quorvex_bench_rooms_csv N FILE.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rooms.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s N FILE\n", argv[0]);
    return 2;
  }
  const std::size_t n = std::strtoull(argv[1], nullptr, 10);
  std::FILE* f = std::fopen(argv[2], "wb");
  if (!f) {
    std::perror(argv[2]);
    return 1;
  }
  std::fputs(quorvex_bench::intestazione_csv, f);
  for (std::size_t i = 0; i < n; ++i) std::fputs(quorvex_bench::riga_csv(i).c_str(), f);
  return std::fclose(f) == 0 ? 0 : 1;
}
