// The calculation sheet of the worked example in a running process: laying it out and writing the PDF
// document (title block, tables, the chart through the client-area paint, the report's pages), from a run
// that ended.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QString>

#include "core/calculation/calcolo.h"
#include "core/calculation/risultati.h"
#include "core/report/output.h"
#include "sheet/contenuto.h"
#include "sheet/sheet.h"

namespace {

struct Esempio {
  quorvex::Campi campi{"2", "30", "60", "0.5", "100", "300", "0"};
  quorvex::Separators separatori;
  quorvex::Telaio telaio;
  quorvex::StringSink rapporto;
  quorvex::Output out{rapporto};
  quorvex::Calcolo calcolo{telaio, out};
  quorvex::RecordingCanvas disegno;
  Esempio() { calcolo.calcolaClick(campi, 748, 761, separatori, disegno); }
};

// From the ended run to the file: the sheet's content, its layout and pages, and the whole-file write.
void BM_FoglioEsempio(benchmark::State& state) {
  Esempio e;
  const quorvex::Risultati risultati = quorvex::risultati_di(e.calcolo);
  const quorvex::IntestazioneFoglio intestazione{QStringLiteral("Progetto"),
                                                 QStringLiteral("Stanza"),
                                                 QStringLiteral("Autore"),
                                                 QStringLiteral("1.0.0"),
                                                 {},
                                                 QDate(2026, 1, 1)};
  const QString file = QDir::temp().filePath(QStringLiteral("quorvex-bench-foglio.pdf"));
  for (auto _ : state) {
    const quorvex::DatiFoglio dati =
        quorvex::componi_foglio(intestazione, e.campi, e.separatori, risultati, e.calcolo.progetto_in_uso(),
                                748, 761, e.disegno, e.rapporto.text);
    QString errore;
    if (!quorvex::salva_foglio(file, dati, &errore)) state.SkipWithError(qPrintable(errore));
  }
  QDir::temp().remove(QStringLiteral("quorvex-bench-foglio.pdf"));
}
BENCHMARK(BM_FoglioEsempio)->Unit(benchmark::kMillisecond);

}  // namespace
