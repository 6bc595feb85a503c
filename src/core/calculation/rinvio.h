// A run with its statement checks deferred, and the same run with every check when that cannot settle it.
//
// A run checks the fault flags before every report line and every drawing operation, so that a fault stops it
// exactly at the statement where a trapping processor would stop. Those checks are most of its flag tests,
// and nearly every run finds every flag clear. The flags are sticky: during a run they are cleared only at
// its start and by the deliberate clearings after the search proofs' own arithmetic, each of which follows a
// check that found nothing. So flags that are clear at a later point mean that every statement check before
// it would have passed. esegui_con_rinvio runs the run first with the statement checks skipped and its report
// and drawing held back, and keeps that result only when it is certain to be the precise run's:
// - the run ended with the flags clear, or stopped with an error of its own logic (no flag test) while they
//   were clear: every skipped check would have passed, so the precise run does exactly the same work, writes
//   the same statements and draws the same operations, and ends the same way. What was held back is handed
//   over, then the error (if any) thrown again.
// - otherwise (a check that remains, a loop pass's or the last one, found a flag set, or the run ended or
//   stopped with one set) a skipped check may have stopped the precise run earlier: the deferred run is
//   abandoned, what it held back dropped, and the run done again with every check, straight on the real ways
//   out. That rerun is the precise run itself, so it decides the report, drawing and error of every faulting
//   run. Faults come from hostile fields only, so in normal use the rerun never happens.
// A report sink that writes somewhere else gets the held statements one by one, as the precise run would
// have written them. When one of those writes fails, the precise run would have stopped at that statement:
// the run is then done once more with every check, its first statements taken as already written and the
// failed one failing with the same error, so that it stops there, as the precise run, with what it drew and
// computed until then.
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "core/calculation/sequenza.h"
#include "core/chart/canvas.h"
#include "core/chart/recording_canvas.h"
#include "core/report/fp_fault.h"
#include "core/report/output.h"

namespace quorvex {

// While one lives, the runs of the current thread take the precise path at once (tests compare the two).
class SoloControlliPuntuali {
 public:
  SoloControlliPuntuali();
  ~SoloControlliPuntuali();
  SoloControlliPuntuali(const SoloControlliPuntuali&) = delete;
  SoloControlliPuntuali& operator=(const SoloControlliPuntuali&) = delete;

 private:
  bool prima_;
};

// Whether the runs of the current thread may defer their statement checks.
bool rinvio_permesso();

// The statement of a hand-over whose write failed: how many statements before it reached the sink, and the
// error of its write.
struct ScritturaFallita {
  std::size_t consegnate = 0;
  int errore = 0;
};

// The report and drawing of a deferred run, held back from the real ways out until the run is settled. A sink
// that discards or keeps its text in memory, and a canvas that drops or records its operations, get the run's
// work directly (what is added after the start can be dropped again); any other sink or canvas gets it only
// on the hand-over.
class UsciteTrattenute {
 public:
  UsciteTrattenute(Output& out, Canvas& canvas);
  UsciteTrattenute(const UsciteTrattenute&) = delete;
  UsciteTrattenute& operator=(const UsciteTrattenute&) = delete;

  Output& out() { return out_; }
  Canvas& canvas() { return *canvas_; }
  // Drops what the run added: the ways out are as they were before it.
  void scarta();
  // Hands the held report over, statement by statement, then the drawing. At a write that fails it stops,
  // drops the drawing and returns which statement failed and how.
  std::optional<ScritturaFallita> consegna();

 private:
  // The statements of a report for a sink elsewhere, each as that sink would have taken it.
  class Trattenuto : public OutputSink {
   public:
    int write(std::string_view bytes) override {
      testo.append(bytes);
      fini.push_back(testo.size());
      return 0;
    }
    std::string testo;
    std::vector<std::size_t> fini;  // where each statement ends in testo
  };

  OutputSink& destinazione_;
  Trattenuto trattenuto_;
  bool per_statement_ = false;    // the report goes through trattenuto_
  std::string* testo_ = nullptr;  // or straight into the sink's text, from inizio_testo_ on
  std::size_t inizio_testo_ = 0;
  Output out_;
  Canvas& tela_;
  RecordingCanvas* registrazione_ = nullptr;  // the canvas records: the run draws on it from inizio_ops_ on
  std::size_t inizio_ops_ = 0;
  RecordingCanvas propria_;  // for any other canvas that keeps what it is given
  Canvas* canvas_;
};

// The report sink of a rerun after the hand-over of `fallita`: the statements that reached `destinazione`
// already are taken without being written again, the failed one fails again with its error.
class DopoConsegna : public OutputSink {
 public:
  DopoConsegna(OutputSink& destinazione, ScritturaFallita fallita)
      : destinazione_(destinazione), fallita_(fallita) {}
  int write(std::string_view bytes) override;

 private:
  OutputSink& destinazione_;
  ScritturaFallita fallita_;
  std::size_t scritte_ = 0;
};

// Runs `corsa(out, canvas)` as the comment at the top says: first deferred on held-back ways out, then, when
// that does not settle it, with every check on `out` and `canvas`. `corsa` must start from the same state
// each time it is called (clear its own fault flags, restore what an earlier attempt changed).
template <class Corsa>
void esegui_con_rinvio(Output& out, Canvas& canvas, const Corsa& corsa) {
  if (rinvio_permesso()) {
    UsciteTrattenute trattenute(out, canvas);
    bool abbandonata = false;
    std::exception_ptr errore;
    {
      const FaultsDeferred rinvio;
      try {
        corsa(trattenute.out(), trattenute.canvas());
        abbandonata = fp_faults_raised();
      } catch (const DeferredRunAbandoned&) {
        abbandonata = true;
      } catch (...) {
        abbandonata = fp_faults_raised();
        if (!abbandonata) errore = std::current_exception();
      }
    }
    if (!abbandonata) {
      const std::optional<ScritturaFallita> fallita = trattenute.consegna();
      if (!fallita) {
        if (errore) std::rethrow_exception(errore);
        return;
      }
      DopoConsegna dopo(out.sink(), *fallita);
      Output ripetuto(dopo);
      corsa(ripetuto, canvas);
      return;
    }
    trattenute.scarta();
  }
  corsa(out, canvas);
}

// A run on `uscite` by esegui_con_rinvio, each attempt started as a click is: from the frame as it was (it
// keeps the summer cycle's tracing scratch) and with no fault pending, on ways out of its own that share that
// frame.
template <class Corsa>
void esegui_con_rinvio(const Uscite& uscite, const Corsa& corsa) {
  const Telaio prima = uscite.telaio;
  esegui_con_rinvio(uscite.out, uscite.canvas, [&](Output& out, Canvas& canvas) {
    uscite.telaio = prima;
    fp_clear();
    corsa(Uscite{uscite.telaio, out, canvas});
  });
}

}  // namespace quorvex
