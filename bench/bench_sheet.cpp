// The calculation sheet of the worked example in a running process: laying it out and writing the PDF
// document (title block, tables, the chart zoomed on the cycle, the unit's page and, as the longest sheet
// a user can ask for, the report's pages of the appendix), from a run that ended.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QString>

#include "core/calculation/corsa.h"
#include "core/report/output.h"
#include "sheet/contenuto.h"
#include "sheet/sheet.h"

namespace {

// The worked example as a finished run, with its report kept for the appendix.
quorvex::Corsa esempio() {
  quorvex::DiscardSink scarta;
  quorvex::Telaio telaio;
  return quorvex::esegui_corsa({{"2", "30", "60", "0.5", "100", "300", "0"}, {}, {}, 748, 761, {}}, scarta,
                               true, telaio);
}

// From the ended run to the file: the sheet's content, its layout and pages, and the whole-file write.
void BM_FoglioEsempio(benchmark::State& state) {
  const quorvex::Corsa corsa = esempio();
  const quorvex::IntestazioneFoglio intestazione{QStringLiteral("Progetto"),
                                                 QStringLiteral("Stanza"),
                                                 QStringLiteral("Autore"),
                                                 QStringLiteral("1.0.0"),
                                                 {},
                                                 QDate(2026, 1, 1),
                                                 true};
  const QString file = QDir::temp().filePath(QStringLiteral("quorvex-bench-foglio.pdf"));
  for (auto _ : state) {
    const quorvex::DatiFoglio dati = quorvex::componi_foglio(intestazione, corsa);
    QString errore;
    if (!quorvex::salva_foglio(file, dati, &errore)) state.SkipWithError(qPrintable(errore));
  }
  QDir::temp().remove(QStringLiteral("quorvex-bench-foglio.pdf"));
}
BENCHMARK(BM_FoglioEsempio)->Unit(benchmark::kMillisecond);

}  // namespace
