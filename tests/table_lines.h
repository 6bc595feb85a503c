// The lines and cells of what the program writes, and a command line put together from parts: what the
// tests of a year and of its files read back.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace quorvex_test {

// `a` followed by `b`.
inline std::vector<std::string> con(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The lines of `testo`, without their ends (LF or CR LF).
inline std::vector<std::string> righe(const std::string& testo) {
  std::vector<std::string> r;
  std::istringstream s(testo);
  for (std::string l; std::getline(s, l);) r.push_back(l.ends_with('\r') ? l.substr(0, l.size() - 1) : l);
  return r;
}

// The cells of a CSV line with "," between them and no quoted cell, an empty last one included.
inline std::vector<std::string> celle(const std::string& riga) {
  std::vector<std::string> c;
  std::string cella;
  std::istringstream s(riga);
  while (std::getline(s, cella, ',')) c.push_back(cella);
  if (riga.ends_with(',')) c.emplace_back();
  return c;
}

}  // namespace quorvex_test
