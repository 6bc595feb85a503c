/*
 * Keeps a run's report and drawing revocable until its outcome is known. The constructor chooses a
 * route for each: straight to the destination with its starting size noted, or into a private
 * buffer. Afterwards scarta cuts back to those sizes, or consegna forwards the buffers, and a
 * failed write there gives DopoConsegna the position and error to reproduce.
 */
#include "core/calculation/rinvio.h"

namespace quorvex {

namespace {
thread_local bool solo_puntuali = false;
}  // namespace

SoloControlliPuntuali::SoloControlliPuntuali() : prima_(solo_puntuali) {
  solo_puntuali = true;
}

SoloControlliPuntuali::~SoloControlliPuntuali() {
  solo_puntuali = prima_;
}

bool rinvio_permesso() {
  return !solo_puntuali;
}

UsciteTrattenute::UsciteTrattenute(Output& out, Canvas& canvas)
    : destinazione_(out.sink()), out_(destinazione_), tela_(canvas), canvas_(&canvas) {
  if (!destinazione_.discards()) {
    testo_ = destinazione_.text_in_memory();
    if (testo_) {
      inizio_testo_ = testo_->size();
    } else {
      per_statement_ = true;
      out_.bind(trattenuto_);
    }
  }
  // canvas_ already points at the caller's canvas, so there is nothing to cut back or replay.
  if (dynamic_cast<DiscardCanvas*>(&canvas)) return;
  registrazione_ = dynamic_cast<RecordingCanvas*>(&canvas);
  if (registrazione_) {
    inizio_ops_ = registrazione_->ops().size();
  } else {
    canvas_ = &propria_;
  }
}

void UsciteTrattenute::scarta() {
  // Buffered output needs no undoing here, since it never reached the destination.
  if (testo_) testo_->resize(inizio_testo_);
  if (registrazione_) registrazione_->keep_first(inizio_ops_);
}

std::optional<ScritturaFallita> UsciteTrattenute::consegna() {
  if (per_statement_) {
    const std::string_view testo = trattenuto_.testo;
    std::size_t inizio = 0;
    for (std::size_t i = 0; i < trattenuto_.fini.size(); ++i) {
      const std::size_t fine = trattenuto_.fini[i];
      const int errore = destinazione_.write(testo.substr(inizio, fine - inizio));
      if (errore != 0) {
        if (registrazione_) registrazione_->keep_first(inizio_ops_);
        return ScritturaFallita{i, errore};
      }
      inizio = fine;
    }
  }
  if (canvas_ == &propria_) propria_.replay(tela_);
  return std::nullopt;
}

int DopoConsegna::write(std::string_view bytes) {
  // With consegnate 2, writes 0 and 1 report success unsent, write 2 returns the error, and later
  // ones reach the sink.
  const std::size_t n = scritte_++;
  if (n < fallita_.consegnate) return 0;
  if (n == fallita_.consegnate) return fallita_.errore;
  return destinazione_.write(bytes);
}

}  // namespace quorvex
