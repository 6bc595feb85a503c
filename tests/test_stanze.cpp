// The rooms runner: every room's outcome, report and drawing are those of a single "Calcola" on a fresh
// context, in input order, whatever the number of threads and whatever floating-point mode the calling
// thread is in.
#include <gtest/gtest.h>

#include <cfenv>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/calculation/stanze.h"
#include "core/report/calc_error.h"

namespace quorvex {
namespace {

struct Singola {
  bool ok = false;
  std::string messaggio;
  std::string report;
  std::string disegno;
  Risultati risultati;
};

Singola da_sola(const Campi& campi, const Progetto& base) {
  StringSink sink;
  Output out(sink);
  Telaio telaio;
  Calcolo calcolo(telaio, out);
  calcolo.usa_progetto(base);
  RecordingCanvas canvas;
  Singola s;
  try {
    calcolo.calcolaClick(campi, 748, 761, Separators{}, canvas);
    s.ok = true;
    s.risultati = risultati_di(calcolo);
  } catch (const CalcError& e) {
    s.messaggio = e.what();
  }
  s.report = sink.text;
  int esc = 0;
  canvas.append_text(s.disegno, esc);
  return s;
}

// Rooms over the regimes and both cycles, with stops of several kinds between them (a bad field, a design
// basis that divides by zero in the demand, a temperature outside the saturation range).
std::vector<Campi> stanze() {
  std::vector<Campi> v;
  const char* temperature[] = {"30", "10", "22", "24", "20.2", "-5", "35"};
  const char* umidita[] = {"60", "20", "150"};
  for (int k = 0; k < 3; ++k)
    for (const char* t : temperature)
      for (const char* ur : umidita) v.push_back({std::to_string(k * 3), t, ur, "0.5", "100", "300", "0"});
  v.push_back({"x", "30", "60", "0.5", "100", "300", "0"});
  v.push_back({"2", "80", "60", "0.5", "100", "300", "0"});
  v.push_back({"2", "30", "60", "0.5", "100", "300", "y"});
  return v;
}

TEST(Stanze, EveryRoomAsItsOwnRunInInputOrderForAnyThreadCount) {
  const std::vector<Campi> campi = stanze();
  Progetto altro;
  altro.t_prog_est = 35;
  altro.ora = 22;
  std::vector<LavoroStanza> lavori;
  for (std::size_t i = 0; i < campi.size(); ++i) lavori.push_back({&campi[i], i % 2 ? &altro : nullptr});
  const Progetto incorporato;
  for (LavoroStanza& l : lavori)
    if (!l.base) l.base = &incorporato;

  std::vector<Singola> attese;
  for (const LavoroStanza& l : lavori) attese.push_back(da_sola(*l.campi, *l.base));

  // The calling thread in another rounding mode: the workers must not take it over.
  std::fesetround(FE_UPWARD);
  for (int lavoratori : {1, 3, 8}) {
    SCOPED_TRACE(lavoratori);
    OpzioniStanze o;
    o.lavoratori = lavoratori;
    o.report = true;
    std::mutex m;
    std::map<std::size_t, std::pair<std::string, std::string>> consegnati;
    const std::vector<EsitoStanza> esiti = calcola_stanze(
        lavori, o, [&](std::size_t i, const EsitoStanza&, const std::string& r, const RecordingCanvas& d) {
          std::string ops;
          int esc = 0;
          d.append_text(ops, esc);
          const std::lock_guard<std::mutex> lock(m);
          EXPECT_TRUE(consegnati.emplace(i, std::make_pair(r, ops)).second) << "room " << i << " twice";
        });
    ASSERT_EQ(attese.size(), esiti.size());
    ASSERT_EQ(attese.size(), consegnati.size());
    for (std::size_t i = 0; i < attese.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(attese[i].ok, esiti[i].ok);
      EXPECT_EQ(attese[i].messaggio, esiti[i].messaggio);
      EXPECT_EQ(attese[i].risultati, esiti[i].risultati);
      EXPECT_EQ(attese[i].report, consegnati[i].first);
      EXPECT_EQ(attese[i].disegno, consegnati[i].second);
    }
  }
  std::fesetround(FE_TONEAREST);
  // The stops are among the rooms, so both kinds of outcome were compared.
  EXPECT_FALSE(attese.back().ok);
  EXPECT_TRUE(attese.front().ok);
}

TEST(Stanze, AConsumerErrorIsThrownAfterTheThreadsStop) {
  const std::vector<Campi> campi = stanze();
  const Progetto base;
  std::vector<LavoroStanza> lavori;
  for (const Campi& c : campi) lavori.push_back({&c, &base});
  OpzioniStanze o;
  o.lavoratori = 4;
  EXPECT_THROW(
      calcola_stanze(lavori, o,
                     [](std::size_t i, const EsitoStanza&, const std::string&, const RecordingCanvas&) {
                       if (i == 5) throw std::runtime_error("disk full");
                     }),
      std::runtime_error);
  EXPECT_TRUE(calcola_stanze({}, o).empty());
}

}  // namespace
}  // namespace quorvex
