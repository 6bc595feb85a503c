// The ordered runner: items worked on several threads come back in input order, with a bounded number in
// flight, and an error anywhere stops the run and comes back after every thread has stopped. Rooms run
// through it are each the same run as a single "Calcola" on a fresh context, whatever the number of threads
// and whatever floating-point mode the calling thread is in.
#include <gtest/gtest.h>

#include <atomic>
#include <cfenv>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/calculation/corsa.h"
#include "core/runner/ordered_runner.h"

namespace quorvex {
namespace {

// What a run shows: its outcome, report, drawing and record.
struct Visto {
  bool conclusa = false;
  std::string messaggio;
  std::string report;
  std::string disegno;
  Risultati risultati;
  bool operator==(const Visto&) const = default;
};

Visto visto(const Corsa& c) {
  Visto v{c.conclusa, c.messaggio, c.rapporto, {}, c.conclusa ? c.risultati() : Risultati{}};
  int esc = 0;
  c.disegno.append_text(v.disegno, esc);
  return v;
}

Visto da_sola(const RichiestaCorsa& r) {
  DiscardSink scarta;
  Telaio telaio;
  return visto(esegui_corsa(r, scarta, true, telaio));
}

// Rooms over the regimes and both cycles, with stops of several kinds between them (a bad field, a design
// basis that divides by zero in the demand, a temperature outside the saturation range).
std::vector<RichiestaCorsa> stanze() {
  Progetto altro;
  altro.t_prog_est = 35;
  altro.ora = 22;
  std::vector<RichiestaCorsa> v;
  const char* temperature[] = {"30", "10", "22", "24", "20.2", "-5", "35"};
  const char* umidita[] = {"60", "20", "150"};
  for (int k = 0; k < 3; ++k)
    for (const char* t : temperature)
      for (const char* ur : umidita) {
        RichiestaCorsa r;
        r.campi = {std::to_string(k * 3), t, ur, "0.5", "100", "300", "0"};
        if (v.size() % 2) r.base = altro;
        v.push_back(r);
      }
  for (Campi c :
       {Campi{"x", "30", "60", "0.5", "100", "300", "0"}, Campi{"2", "80", "60", "0.5", "100", "300", "0"},
        Campi{"2", "30", "60", "0.5", "100", "300", "y"}}) {
    RichiestaCorsa r;
    r.campi = c;
    v.push_back(r);
  }
  return v;
}

TEST(Runner, EveryRoomAsItsOwnRunInInputOrderForAnyThreadCount) {
  const std::vector<RichiestaCorsa> richieste = stanze();
  std::vector<Visto> attesi;
  for (const RichiestaCorsa& r : richieste) attesi.push_back(da_sola(r));

  // The calling thread in another rounding mode: the workers must not take it over.
  std::fesetround(FE_UPWARD);
  for (int jobs : {1, 3, 8}) {
    SCOPED_TRACE(jobs);
    std::size_t prossima = 0;
    std::vector<Visto> ottenuti;
    run_in_order<std::size_t, Visto>(
        jobs, 4,
        [&](std::size_t& i) {
          if (prossima == richieste.size()) return false;
          i = prossima++;
          return true;
        },
        [&](std::size_t i) {
          DiscardSink scarta;
          Telaio telaio;
          return visto(esegui_corsa(richieste[i], scarta, true, telaio));
        },
        [&](Visto v) {
          // The results are handed over in the caller's own mode, which the run gives back.
          EXPECT_EQ(FE_UPWARD, std::fegetround());
          ottenuti.push_back(std::move(v));
        });
    EXPECT_EQ(FE_UPWARD, std::fegetround());
    ASSERT_EQ(attesi.size(), ottenuti.size());
    for (std::size_t i = 0; i < attesi.size(); ++i) EXPECT_TRUE(attesi[i] == ottenuti[i]) << "room " << i;
  }
  std::fesetround(FE_TONEAREST);
  // The stops are among the rooms, so both kinds of outcome were compared.
  EXPECT_FALSE(attesi.back().conclusa);
  EXPECT_TRUE(attesi.front().conclusa);
}

// Counts the items taken and not yet handed over, and remembers the most there ever were.
struct InVolo {
  std::atomic<int> ora{0};
  std::atomic<int> massimo{0};
  void prendi() {
    const int n = ++ora;
    int m = massimo;
    while (n > m && !massimo.compare_exchange_weak(m, n)) {
    }
  }
};

TEST(Runner, HoldsNoMoreThanTheWindowWhateverTheNumberOfItems) {
  for (int jobs : {1, 4, 8}) {
    SCOPED_TRACE(jobs);
    InVolo volo;
    int n = 0;
    std::vector<int> ordine;
    run_in_order<int, int>(
        jobs, 8,
        [&](int& i) {
          if (n == 2000) return false;
          i = n++;
          volo.prendi();
          return true;
        },
        [](int i) { return i * 3; },
        [&](int v) {
          --volo.ora;
          ordine.push_back(v);
        });
    ASSERT_EQ(2000u, ordine.size());
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(3 * i, ordine[static_cast<std::size_t>(i)]);
    EXPECT_LE(volo.massimo.load(), 8);
  }
}

TEST(Runner, AnErrorAnywhereStopsTheRunAndComesBackAfterTheThreads) {
  enum Dove { sorgente, lavoro, consegna };
  for (Dove dove : {sorgente, lavoro, consegna}) {
    SCOPED_TRACE(dove);
    int n = 0;
    int consegnati = 0;
    std::atomic<int> lavorati{0};
    const auto esegui = [&] {
      run_in_order<int, int>(
          4, 8,
          [&](int& i) {
            if (dove == sorgente && n == 50) throw std::runtime_error("unreadable row");
            if (n == 100000) return false;
            i = n++;
            return true;
          },
          [&](int i) {
            ++lavorati;
            if (dove == lavoro && i == 50) throw std::runtime_error("no memory");
            return i;
          },
          [&](int) {
            if (dove == consegna && consegnati == 50) throw std::runtime_error("disk full");
            ++consegnati;
          });
    };
    EXPECT_THROW(esegui(), std::runtime_error);
    // The run stopped near the error, not after all the items.
    EXPECT_LT(lavorati.load(), 200);
    EXPECT_LE(consegnati, 50);
  }
}

// The calling thread is one of the jobs: one job runs on it alone (no thread to start, none to hand items
// to), and no more threads than the jobs ever work at once.
TEST(Runner, TheCallingThreadIsOneOfTheJobs) {
  for (int jobs : {1, 2, 6}) {
    SCOPED_TRACE(jobs);
    std::mutex m;
    std::set<std::thread::id> al_lavoro;
    std::atomic<int> insieme{0};
    std::atomic<int> massimo{0};
    int n = 0;
    int consegnati = 0;
    run_in_order<int, int>(
        jobs, 16,
        [&](int& i) {
          if (n == 3000) return false;
          i = n++;
          return true;
        },
        [&](int i) {
          const int ora = ++insieme;
          int m_ = massimo;
          while (ora > m_ && !massimo.compare_exchange_weak(m_, ora)) {
          }
          {
            const std::lock_guard<std::mutex> l(m);
            al_lavoro.insert(std::this_thread::get_id());
          }
          --insieme;
          return i;
        },
        [&](int) { ++consegnati; });
    EXPECT_EQ(3000, consegnati);
    EXPECT_LE(massimo.load(), jobs);
    EXPECT_LE(al_lavoro.size(), static_cast<std::size_t>(jobs));
    if (jobs == 1) {
      ASSERT_EQ(1u, al_lavoro.size());
      EXPECT_EQ(std::this_thread::get_id(), *al_lavoro.begin());
    }
  }
}

TEST(Runner, NoItemsNoResult) {
  int consegnati = 0;
  run_in_order<int, int>(
      4, 8, [](int&) { return false; }, [](int i) { return i; }, [&](int) { ++consegnati; });
  EXPECT_EQ(0, consegnati);
}

}  // namespace
}  // namespace quorvex
