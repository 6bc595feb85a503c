#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <string>
#include <utility>

#include "cli/messages.h"
#include "cli/modes.h"
#include "cli/pictures.h"
#include "core/calculation/corsa.h"
#include "core/chart/recording_canvas.h"
#include "files/file_write.h"
#include "files/results_out.h"
#include "files/standard_descriptors.h"
#include "paint/client_area.h"

namespace quorvex::cli {

namespace {

// The stop of a run as its message on standard error: a refused field after the option that carried it.
QString messaggio_di_fermo(const Corsa& c, const Campi& campi) {
  const QString messaggio = QString::fromUtf8(c.messaggio);
  if (c.campo < 0 || c.campo >= static_cast<int>(std::size(campi_descritti))) return messaggio;
  return QStringLiteral("--%1: %2%3")
      .arg(QLatin1String(campi_descritti[static_cast<std::size_t>(c.campo)].opzione), messaggio,
           QString::fromStdString(testo_rifiutato(campi, c.campo, c.motivo)));
}

// Standard output that remembers whether a byte of the report did not go out.
class UscitaControllata : public OutputSink {
 public:
  int write(std::string_view bytes) override {
    const int e = uscita_.write(bytes);
    if (e != 0) fallita_ = true;
    return e;
  }
  bool fallita() const { return fallita_; }

 private:
  StandardOutputSink uscita_;
  bool fallita_ = false;
};

// The outputs of a single run: none over the design file, no two in one file. False when one is (said on
// standard error).
bool uscite_singola_ammesse(const Argomenti& a) {
  RunInputs ingressi;
  if (a.design) ingressi.add(*a.design, QStringLiteral("the design file"));
  return !refused(ingressi.refused_outputs({{"--ops", a.ops},
                                            {"--png", a.png},
                                            {"--svg", a.svg},
                                            {"--results", a.results},
                                            {"--sheet", a.sheet}}));
}

// How the fields were read first, then how the run ended, on standard error; the run's exit status so far.
int riporta_corsa(const Argomenti& a, const Corsa& corsa) {
  if (corsa.stadi.ingressi) {
    if (const std::optional<QString> nota = nota_pressione_vapore(a.campi, *corsa.stadi.ingressi, false))
      report_error(*nota);
  }
  if (corsa.conclusa) return exit_ok;
  report_error(messaggio_di_fermo(corsa, a.campi));
  return exit_error;
}

// --ops: the window's paint, then the calculation's drawing. False when it could not be written (said).
bool scrivi_operazioni(const Argomenti& a, const RecordingCanvas& paint, const Corsa& corsa) {
  QString problema;
  std::string testo = "# paint\n";
  int escapement = 0;
  paint.append_text(testo, escapement);
  testo += "# calcola\n";
  corsa.disegno.append_text(testo, escapement);
  if (write_whole_file(a.ops, QByteArray::fromStdString(testo), &problema)) return true;
  report_error(QStringLiteral("cannot write %1: %2").arg(a.ops, problema));
  return false;
}

// --results, written only after a whole run whose other files were written. False when it could not be
// written (said).
bool scrivi_risultati(const Argomenti& a, const Corsa& corsa) {
  QString problema;
  QJsonObject r = risultati_json(corsa);
  // The basis is recorded when one was given, so that results without --design stay as they always were.
  if (a.design) r.insert(QStringLiteral("progetto"), progetto_json(a.base));
  if (write_whole_file(a.results, QJsonDocument(r).toJson(QJsonDocument::Indented), &problema)) return true;
  report_error(QStringLiteral("cannot write %1: %2").arg(a.results, problema));
  return false;
}

// --sheet, of a run that ended; a run that stopped says that it has none. False when it could not be written
// (said).
bool scrivi_foglio_singola(const Argomenti& a, const Corsa& corsa) {
  if (!corsa.conclusa) {
    report_error(QStringLiteral("no sheet written: the calculation stopped"));
    return true;
  }
  QString problema;
  const IntestazioneFoglio intestazione = intestazione_della_riga(a, a.sheet_appendix);
  if (salva_foglio(a.sheet, componi_foglio(intestazione, corsa), &problema)) return true;
  report_error(problema);
  return false;
}

// The files asked for, in order, after the run's exit status so far `status`; the run's exit status.
int scrivi_file_singola(const Argomenti& a, const Corsa& corsa, Telaio& telaio, const RecordingCanvas& paint,
                        double p_atm, int status) {
  QString problema;
  if (!a.ops.isEmpty() && !scrivi_operazioni(a, paint, corsa)) status = exit_error;
  if (!a.png.isEmpty() &&
      !save_png(a.png, telaio, a.W, a.H, a.separatori.decimal, p_atm, corsa.disegno, &problema)) {
    report_error(problema);
    status = exit_error;
  }
  if (!a.svg.isEmpty() &&
      !save_svg(a.svg, telaio, a.W, a.H, a.separatori.decimal, p_atm, corsa.disegno, &problema)) {
    report_error(problema);
    status = exit_error;
  }
  if (!a.results.isEmpty() && status == exit_ok && !scrivi_risultati(a, corsa)) status = exit_error;
  if (!a.sheet.isEmpty() && !scrivi_foglio_singola(a, corsa)) status = exit_error;
  return status;
}

}  // namespace

IntestazioneFoglio intestazione_della_riga(const Argomenti& a, bool appendice) {
  return {a.project_name,
          a.room_name,
          a.author,
          QStringLiteral(QUORVEX_VERSION),
          a.design.value_or(QString()),
          data_della_corsa(),
          appendice};
}

int single_run_mode(const Argomenti& a) {
  if (!uscite_singola_ammesse(a)) return exit_usage;
  Telaio telaio;
  // The window's paint, recorded for --ops. Its other effect (the frame) is set again by the calculation
  // itself, so without --ops it would be work that nothing sees; the pictures paint their own.
  RecordingCanvas paint;
  const double p_atm = p_atm_progetto(a.base);
  if (!a.ops.isEmpty()) FormPaint(telaio, paint, a.W, a.H, a.separatori.decimal, p_atm);

  UscitaControllata stdout_sink;
  // The sheet's appendix is the report as it went to standard output.
  RichiestaCorsa richiesta{a.campi, a.separatori, a.base, a.W, a.H, {}};
  richiesta.mostra = tabella_risultati;
  const Corsa corsa =
      esegui_corsa(std::move(richiesta), stdout_sink, !a.sheet.isEmpty() && a.sheet_appendix, telaio);
  const int status = riporta_corsa(a, corsa);
  // Files go out only beside a whole report, as in every mode.
  if (stdout_sink.fallita()) {
    if (!a.ops.isEmpty() || !a.png.isEmpty() || !a.svg.isEmpty() || !a.results.isEmpty() ||
        !a.sheet.isEmpty())
      report_error(no_output_without_report());
    return exit_error;
  }
  return scrivi_file_singola(a, corsa, telaio, paint, p_atm, status);
}

}  // namespace quorvex::cli
