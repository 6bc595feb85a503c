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
  std::fputs("nome,occupanti,t-esterna,ur-esterna,u-medio,sup-disp,rad-sol,altre-fonti\n", f);
  for (std::size_t i = 0; i < n; ++i) {
    const quorvex::Campi c = quorvex_bench::stanza(i);
    std::fprintf(f, "stanza %zu,%s,%s,%s,%s,%s,%s,%s\n", i + 1, c.Edit1.c_str(), c.Edit2.c_str(),
                 c.Edit3.c_str(), c.Edit4.c_str(), c.Edit5.c_str(), c.Edit6.c_str(), c.Edit7.c_str());
  }
  return std::fclose(f) == 0 ? 0 : 1;
}
