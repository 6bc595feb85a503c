// A run with its statement checks deferred against the same run with every check (the reference): the same
// report, written in the same statements, the same drawing, the same stop, whether nothing faults (long
// searches whose proofs are tried among them), a report line's value faults, a drawing operation's value
// does, a search pass does, or the calculation stops by its own logic with or without a fault before it; and
// when the report's sink fails at a statement of the hand-over.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/calculation/rinvio.h"
#include "core/calculation/sequenza.h"
#include "core/chart/frame.h"
#include "core/chart/recording_canvas.h"
#include "core/report/calc_error.h"
#include "core/report/fp_fault.h"
#include "core/report/number_forms.h"
#include "core/report/output.h"
#include "core/year/anno.h"
#include "paint/client_area.h"

namespace quorvex {
namespace {

// A sink that writes elsewhere: it keeps each write it takes as one statement, and fails its write number
// `fallisce` (counting from 0) with ENOSPC, writing nothing of it.
class SinkAStatement : public OutputSink {
 public:
  explicit SinkAStatement(std::size_t fallisce = static_cast<std::size_t>(-1)) : fallisce_(fallisce) {}
  int write(std::string_view bytes) override {
    if (scritture.size() == fallisce_) {
      fallisce_ = static_cast<std::size_t>(-1);  // one failure, as a full disk that the run stops at
      return ENOSPC;
    }
    scritture.emplace_back(bytes);
    return 0;
  }
  std::vector<std::string> scritture;

 private:
  std::size_t fallisce_;
};

enum class Sink { memoria, altrove, scarta };

// What one click left: its report (as statements for a sink elsewhere), drawing, stop, stages and frame.
struct Esito {
  std::vector<std::string> rapporto;
  std::string disegno;
  std::string messaggio;  // empty when the run ended
  int campo = -1;
  bool ingressi = false, dimensionamento = false, risultati = false;
  Risultati valori;  // the results, when the run ended
  double x_curva = 0;

  bool operator==(const Esito&) const = default;
};

void PrintTo(const Esito& e, std::ostream* os) {
  *os << "stop \"" << e.messaggio << "\" field " << e.campo << ", " << e.rapporto.size()
      << " statements ending \""
      << (e.rapporto.empty()
              ? std::string()
              : e.rapporto.back().substr(e.rapporto.back().size() > 80 ? e.rapporto.back().size() - 80 : 0))
      << "\", drawing of " << e.disegno.size() << " bytes, stages " << e.ingressi << e.dimensionamento
      << e.risultati << ", x_curva " << e.x_curva;
}

// With `scarta_disegno` the run draws on a canvas that drops every operation, as the hours of a year do.
Esito clic(const Campi& campi, const Progetto& base, Sink tipo, bool preciso,
           std::size_t fallisce = static_cast<std::size_t>(-1), bool scarta_disegno = false) {
  StringSink memoria;
  const std::size_t mai = static_cast<std::size_t>(-1);
  SinkAStatement altrove(fallisce == mai ? mai : fallisce + 1);  // the run's writes, after the line before it
  DiscardSink scarta;
  OutputSink& sink = tipo == Sink::memoria   ? static_cast<OutputSink&>(memoria)
                     : tipo == Sink::altrove ? static_cast<OutputSink&>(altrove)
                                             : static_cast<OutputSink&>(scarta);
  Output out(sink);
  // Something already in the sink and on the canvas: a run adds to it, and an abandoned one leaves it.
  out.writeln("before");
  RecordingCanvas canvas;
  canvas.pen_color(1, 2, 3);
  DiscardCanvas nessuno;
  Telaio telaio;
  telaio.x_curva = 0.5;
  Stadi fatto;
  Esito e;
  {
    std::optional<SoloControlliPuntuali> puntuali;
    if (preciso) puntuali.emplace();
    try {
      esegui_sequenza(campi, Separators{}, base, 748, 761,
                      Uscite{telaio, out, scarta_disegno ? static_cast<Canvas&>(nessuno) : canvas}, fatto,
                      tabella_risultati);
    } catch (const ErroreCampo& err) {
      e.messaggio = err.what();
      e.campo = err.campo();
    } catch (const CalcError& err) {
      e.messaggio = err.what();
    }
  }
  EXPECT_FALSE(fp_faults_raised());
  fp_clear();
  e.rapporto = tipo == Sink::memoria ? std::vector<std::string>{memoria.text} : altrove.scritture;
  int escapement = 0;
  canvas.append_text(e.disegno, escapement);
  e.ingressi = fatto.ingressi.has_value();
  e.dimensionamento = fatto.dimensionamento.has_value();
  e.risultati = fatto.risultati.has_value();
  if (fatto.risultati) e.valori = *fatto.risultati;
  e.x_curva = telaio.x_curva;
  return e;
}

Campi campi(const char* t, const char* ur = "60", const char* occupanti = "2", const char* altre = "0",
            const char* u = "0.5", const char* sup = "100", const char* sole = "300") {
  return Campi{occupanti, t, ur, u, sup, sole, altre};
}

struct Caso {
  const char* nome;
  Campi campi;
  const char* messaggio;  // the reference's stop, "" for a run that ends
  Progetto base = {};
};

std::vector<Caso> casi() {
  Progetto ventilazione_enorme;  // the ventilation flow overflows before the first line
  ventilazione_enorme.aria_esterna_m3_h_per_occupante = 1e308;
  Progetto inverno_umido;  // the winter design case at 18 °C / 100 %: its search never ends by itself
  inverno_umido.t_prog_inv = 18;
  inverno_umido.ur_prog_inv = 1;
  Progetto ambiente_secco;  // room air at 26 °C / 20 %: dew point 1.3 °C
  ambiente_secco.urA = 0.2;
  return {
      {"summer", campi("30"), ""},
      {"winter", campi("-5"), ""},
      {"intermediate", campi("22"), ""},
      {"a long summer search, its proofs tried", campi("30", "60", "2", "1e15"), ""},
      {"a long winter search with corrections", campi("5", "60", "2", "-1e15"), ""},
      {"a report line's value overflows", campi("30", "60", "2", "0", "1e308", "1e308"),
       "Floating point overflow"},
      {"the process line's slope overflows", campi("30", "60", "2", "1e308"), "Floating point overflow"},
      {"a search pass divides by zero", campi("30", "60", "2", "-1e30"), "Floating point division by zero"},
      // Some 400 passes into the winter design case's search, between the passes a deferred run checks.
      {"a winter search pass divides by zero", campi("-5", "60", "2", "-1e30"),
       "Floating point division by zero"},
      {"a huge solar gain faults in the drawn table", campi("30", "60", "2", "0", "0.5", "100", "1e300"),
       "Invalid floating point operation"},
      {"the outdoor air as humid as the room air", campi("20", "50"),
       "The outdoor air is as humid as the room air: no supply air flow can carry away the room's vapour "
       "(winter cycle)"},
      {"a temperature beyond the saturation pressure", campi("55"),
       "Temperature 55 \xC2\xB0"
       "C is outside the range of the saturation pressure (-50 ... 50 \xC2\xB0"
       "C)"},
      {"a winter search that cannot end", Campi{"1", "18", "100", "1", "200", "0", "0"},
       "The supply air flow search of the winter cycle does not converge: the outdoor air is too humid for "
       "this room load",
       inverno_umido},
      {"room air too dry for the cooling coil", campi("30"),
       "The room air is drier than the cooling coil can make the supply air: its dew point is below 5 "
       "\xC2\xB0"
       "C (summer cycle)",
       ambiente_secco},
      {"humid winter air dried at the winter set-point", campi("15", "95"), ""},
      {"a field that is no number", campi("abc"),
       "Could not convert variant of type (String) into type (Double)"},
      // The flow overflows at its line, which a deferred run skips: it meets the refused field with the flag
      // set, and the field's stop must give way to the overflow.
      {"a field that is no number after a fault", campi("abc", "60", "2000000000"), "Floating point overflow",
       ventilazione_enorme},
  };
}

TEST(DeferredChecks, EveryRunEndsAsTheRunWithEveryCheck) {
  for (const Caso& c : casi()) {
    for (const Sink tipo : {Sink::memoria, Sink::altrove, Sink::scarta}) {
      SCOPED_TRACE(std::string(c.nome) + ", sink " + std::to_string(static_cast<int>(tipo)));
      const Esito riferimento = clic(c.campi, c.base, tipo, true);
      EXPECT_EQ(c.messaggio, riferimento.messaggio);
      const Esito rinviato = clic(c.campi, c.base, tipo, false);
      EXPECT_EQ(riferimento, rinviato);
      if (tipo == Sink::scarta) {
        EXPECT_EQ(0u, rinviato.rapporto.size());
      } else {
        EXPECT_LE(1u, rinviato.rapporto.size());
        EXPECT_TRUE(rinviato.rapporto[0].starts_with("before\r\n"));
      }
    }
  }
}

// A canvas that drops the drawing is given no positions: the run computes, reports and stops as the run that
// draws, with every check or with them deferred, whether its report is kept or dropped; only the drawing is
// missing. Besides the cases above (stops before, in and after the drawing), two whose summer coil path
// reaches a dew point beyond the range of the saturation pressure and stops there, one of them after states
// so far right of the chart that their positions are held at the end of int.
TEST(DeferredChecks, ADroppedDrawingChangesNoResultAndNoStop) {
  const char* const oltre =
      " \xC2\xB0"
      "C is outside the range of the saturation pressure (-50 ... 50 \xC2\xB0"
      "C)";
  std::vector<Caso> tutti = casi();
  const std::string fuori_1 = std::string("Temperature 51.4251953818191") + oltre;
  const std::string fuori_2 = std::string("Temperature 51.2745381141685") + oltre;
  tutti.push_back({"the coil path beyond the saturation pressure",
                   Campi{"2", "30", "10132469.1297640067525207996368408203125", "0.5", "100", "300", "0"},
                   fuori_1.c_str()});
  tutti.push_back({"states far out, then the coil path beyond the saturation pressure",
                   Campi{"0", "-40", "10132499.99", "0.1", "1000", "10000", "100000"}, fuori_2.c_str()});
  for (const Caso& c : tutti) {
    for (const Sink tipo : {Sink::memoria, Sink::scarta}) {
      for (const bool preciso : {true, false}) {
        SCOPED_TRACE(std::string(c.nome) + ", sink " + std::to_string(static_cast<int>(tipo)) +
                     (preciso ? ", every check" : ", deferred"));
        Esito disegnato = clic(c.campi, c.base, tipo, preciso);
        const Esito scartato = clic(c.campi, c.base, tipo, preciso, static_cast<std::size_t>(-1), true);
        EXPECT_EQ(c.messaggio, scartato.messaggio);
        // Only what the recording canvas held before the run.
        EXPECT_EQ("pen 1 2 3\n", scartato.disegno);
        disegnato.disegno = scartato.disegno;
        EXPECT_EQ(disegnato, scartato);
      }
    }
  }
}

// The report's sink fails at one statement of the hand-over: the run stops there with the write's error, the
// statements before it written once, the drawing and stages as far as that statement.
TEST(DeferredChecks, AFailedWriteStopsTheRunWhereTheRunWithEveryCheckStops) {
  for (const char* t : {"30", "-5"}) {
    // The run's statements, after the line before it.
    const std::size_t n = clic(campi(t), {}, Sink::altrove, true).rapporto.size() - 1;
    ASSERT_LT(100u, n);
    for (const std::size_t fallisce : {std::size_t{0}, std::size_t{1}, std::size_t{7}, n / 2, n - 1}) {
      SCOPED_TRACE(std::to_string(fallisce) + " at " + t);
      const Esito riferimento = clic(campi(t), {}, Sink::altrove, true, fallisce);
      EXPECT_EQ("Disk full", riferimento.messaggio);
      EXPECT_EQ(riferimento, clic(campi(t), {}, Sink::altrove, false, fallisce));
    }
  }
  // A fault and a failing sink: the fault comes first in both.
  const Campi guasto = campi("30", "60", "2", "-1e30");
  EXPECT_EQ(clic(guasto, {}, Sink::altrove, true, 20), clic(guasto, {}, Sink::altrove, false, 20));
}

OraMeteo ora(int mese, int H, double t, double ur) {
  OraMeteo o;
  o.mese = mese;
  o.giorno = 10;
  o.ora = H;
  o.giorno_settimana = 1;
  o.giorno_anno = 1;
  o.t_bs = t;
  o.ur = ur;
  return o;
}

// The hours of a year: each hour deferred on its own, the same hours, reports and stops as with every check.
// A plant without a coefficient of performance faults in its last cooling line, which only a skipped check
// would catch: a deferred hour that ends with the flag set is no result.
TEST(DeferredChecks, TheHoursOfAYearEndAsWithEveryCheck) {
  AnnoMeteo meteo;
  meteo.ore = {ora(1, 10, 5, 80),     ora(7, 15, 30, 60),     ora(5, 13, 22, 50), ora(8, 12, 60, 50),
               ora(7, 14, 30, 1e300), ora(1, 11, -1e307, 80), ora(7, 15, 30, 0),  ora(2, 12, 3, 5000)};
  struct Variante {
    const char* altre;
    double cop_nom;
  };
  for (const Variante v : {Variante{"0", 3}, Variante{"-1e15", 3}, Variante{"1e15", 3}, Variante{"0", 0}}) {
    SCOPED_TRACE(std::string(v.altre) + " " + std::to_string(v.cop_nom));
    const auto anno = [&](bool preciso) {
      StringSink sink;
      Output out(sink);
      DiscardSink scarta;
      Output nessuno(scarta);
      RichiestaAnno q;
      q.meteo = &meteo;
      q.base.funzionamento = Funzionamento::continuo;
      q.base.giorni_attivi = 0x7F;
      q.base.cop_nom = v.cop_nom;
      q.ingressi = leggi_ingressi({"2", "", "", "0.5", "100", "", v.altre}, Separators{}, {}, nessuno, false);
      std::optional<SoloControlliPuntuali> puntuali;
      if (preciso) puntuali.emplace();
      std::vector<std::string> ore;
      esegui_anno(q, out, [&](const OraAnno& o) {
        ore.push_back((o.esito == OraAnno::Esito::fermo ? "stop "
                       : o.esito == OraAnno::Esito::ok  ? "ok "
                                                        : "off ") +
                      o.messaggio + " " + forma_reale(o.portata_tot) + forma_reale(o.EP_BC) +
                      forma_reale(o.EP_BF));
      });
      ore.push_back(sink.text);
      return ore;
    };
    const std::vector<std::string> riferimento = anno(true);
    EXPECT_EQ(riferimento, anno(false));
    if (v.cop_nom == 0) {
      EXPECT_TRUE(riferimento[1].starts_with("stop Floating point division by zero")) << riferimento[1];
    }
    EXPECT_TRUE(riferimento[5].starts_with("stop Floating point overflow")) << riferimento[5];
  }
}

}  // namespace
}  // namespace quorvex
