// The window of a year: "Anno tipo da file meteo..." runs the year of the fields as typed on a worker
// thread, the progress bar counting its hours, and shows the monthly table and the pictures; what it saves
// is what quorvex-calc writes for the same room; a cancel leaves no result; a field that does not convert
// stops as "Calcola" does, with its focus, and opens nothing; the apertures field travels with the room file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli_process.h"
#include "comp_EP/anno_window.h"
#include "comp_EP/comp_EP.h"
#include "comp_EP/massa_dialog.h"
#include "core/moist_air/moist_air.h"
#include "core/report/number_forms.h"
#include "window_fixture.h"

namespace {

using quorvex::FinestraAnno;
using quorvex::Tcomp_EP_;
using quorvex_test::leggi_file;

const QString venezia = QStringLiteral(QUORVEX_EXAMPLES "/ITA_Venezia-Tessera.161050_IGDG.epw");

class YearWindow : public quorvex_test::ConFinestra {
 protected:
  void SetUp() override {
    ConFinestra::SetUp();
    if (HasFatalFailure()) return;
    // The worked example's room; the outdoor fields and the typed sun are the weather's and stay as they are.
    const QString dec = QString::fromStdString(finestra->separatori().decimal);
    finestra->Edit1->setText(QStringLiteral("2"));
    finestra->Edit4->setText(QStringLiteral("0.5").replace(QLatin1Char('.'), dec));
    finestra->Edit5->setText(QStringLiteral("100"));
    finestra->Edit7->setText(QStringLiteral("0"));
    finestra->EditAperture->setText(QStringLiteral("S=2 E=1"));
  }

  // Opens the year and waits for its end.
  FinestraAnno* anno_concluso() {
    QString errore;
    FinestraAnno* a = finestra->apri_anno(venezia, &errore);
    EXPECT_NE(nullptr, a) << errore.toStdString();
    if (!a) return nullptr;
    QSignalSpy finito(a, &FinestraAnno::finito);
    EXPECT_TRUE(finito.wait(20000));
    return a;
  }

  quorvex_test::CartellaDiProva cartella;
};

TEST_F(YearWindow, TheContextMenuOffersTheYear) {
  QStringList testi;
  for (const QAction* a : finestra->findChildren<QAction*>()) testi << a->text();
  EXPECT_TRUE(testi.contains(QStringLiteral("Anno tipo da file meteo...")));
}

TEST_F(YearWindow, TheYearRunsWithItsProgressAndShowsItsTableAndPictures) {
  QString errore;
  FinestraAnno* a = finestra->apri_anno(venezia, &errore);
  ASSERT_NE(nullptr, a) << errore.toStdString();
  EXPECT_EQ(QStringLiteral("Anno tipo - Venezia-Tessera"), a->windowTitle());
  EXPECT_TRUE(a->isVisible());
  EXPECT_TRUE(a->in_corso());
  std::vector<int> valori;
  QObject::connect(a->avanzamento(), &QProgressBar::valueChanged, [&](int v) { valori.push_back(v); });
  QSignalSpy finito(a, &FinestraAnno::finito);
  // The event loop turns while the hours run: the window answers.
  ASSERT_TRUE(finito.wait(20000));
  EXPECT_FALSE(a->in_corso());
  ASSERT_NE(nullptr, a->risultato()) << a->stato().toStdString();
  ASSERT_FALSE(valori.empty());
  EXPECT_EQ(8760, valori.back());
  EXPECT_TRUE(std::is_sorted(valori.begin(), valori.end()));
  EXPECT_EQ(8760, a->avanzamento()->maximum());

  // The table of the months and the year, then the three pictures.
  QTabWidget* schede = a->schede();
  ASSERT_EQ(4, schede->count());
  EXPECT_EQ(QStringLiteral("Mesi"), schede->tabText(0));
  auto* tabella = qobject_cast<QTableWidget*>(schede->widget(0));
  ASSERT_NE(nullptr, tabella);
  ASSERT_EQ(13, tabella->rowCount());
  EXPECT_EQ(QStringLiteral("anno"), tabella->verticalHeaderItem(12)->text());
  const std::string dec = finestra->separatori().decimal;
  // The year's energies under the summary's headings, the heating coil's as its two parts.
  const quorvex::SommeAnno& y = a->risultato()->anno;
  const struct {
    const char* testata;
    double kWh;
  } energie[] = {{"EP [kWh]", y.EP_kWh},
                 {"Q_BC risc. [kWh]", y.Q_BC_riscaldamento_kWh},
                 {"Q_BC post-risc. [kWh]", y.Q_BC_post_riscaldamento_kWh},
                 {"EP_BC risc. [kWh]", y.EP_BC_riscaldamento_kWh},
                 {"EP_BC post-risc. [kWh]", y.EP_BC_post_riscaldamento_kWh}};
  for (const auto& e : energie) {
    SCOPED_TRACE(e.testata);
    int colonna = -1;
    for (int c = 0; c < tabella->columnCount(); ++c)
      if (tabella->horizontalHeaderItem(c)->text() == QString::fromUtf8(e.testata)) colonna = c;
    ASSERT_GE(colonna, 0);
    EXPECT_EQ(QString::fromStdString(quorvex::forma_fissa(e.kWh, 1, dec)),
              tabella->item(12, colonna)->text());
  }
  EXPECT_EQ(QString::number(a->risultato()->mesi[6].ore_acceso), tabella->item(6, 0)->text());
  for (int k = 1; k < 4; ++k) {
    schede->setCurrentIndex(k);
    QWidget* w = schede->widget(k);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(a));
    // The tab shows the part as the picture files do, at the tab's size.
    const QImage vista = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage attesa(vista.size(), QImage::Format_RGB32);
    attesa.fill(Qt::white);
    {
      QPainter p(&attesa);
      quorvex::disegna_parte_in(p, QRectF(attesa.rect()),
                                quorvex::parti_anno[static_cast<std::size_t>(k - 1)],
                                {a->risultato(), &a->ore(), dec});
    }
    EXPECT_EQ(attesa, vista) << "tab " << k;
  }
  a->close();
}

TEST_F(YearWindow, WhatTheWindowSavesIsWhatTheCommandLineWrites) {
  FinestraAnno* a = anno_concluso();
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, a->risultato());
  const std::string dir = cartella.path;
  QString errore;
  ASSERT_TRUE(a->salva_orario(QString::fromStdString(dir + "/f.csv"), &errore)) << errore.toStdString();
  ASSERT_TRUE(a->salva_risultati(QString::fromStdString(dir + "/f.json"), &errore)) << errore.toStdString();
  for (const char* s : {"png", "svg", "pdf"})
    ASSERT_TRUE(a->salva_figure(QString::fromStdString(dir + "/f." + s), &errore)) << errore.toStdString();
  EXPECT_FALSE(a->salva_figure(QString::fromStdString(dir + "/f.jpg"), &errore));
  EXPECT_EQ(
      QStringLiteral("Cannot save %1/f.jpg: use a .png, .svg or .pdf file").arg(QString::fromStdString(dir)),
      errore);

  const auto p = quorvex_test::esegui_calc({"--weather", venezia.toStdString(), "--occupanti", "2",
                                            "--u-medio", "0.5", "--sup-disp", "100", "--altre-fonti", "0",
                                            "--aperture", "S=2 E=1", "--hourly", dir + "/c.csv", "--results",
                                            dir + "/c.json", "--year-png", dir + "/c.png"});
  ASSERT_EQ(0, p.status) << p.err;
  EXPECT_EQ(leggi_file(dir + "/c.csv"), leggi_file(dir + "/f.csv"));
  EXPECT_EQ(leggi_file(dir + "/c.json"), leggi_file(dir + "/f.json"));
  EXPECT_EQ(leggi_file(dir + "/c.png"), leggi_file(dir + "/f.png"));
  a->close();
}

TEST_F(YearWindow, ACancelledYearHasNoResultAndNothingToSave) {
  QString errore;
  FinestraAnno* a = finestra->apri_anno(venezia, &errore);
  ASSERT_NE(nullptr, a);
  QSignalSpy finito(a, &FinestraAnno::finito);
  a->annulla();
  ASSERT_TRUE(finito.wait(20000));
  EXPECT_EQ(nullptr, a->risultato());
  EXPECT_EQ(QStringLiteral("Calcolo annullato: nessun risultato."), a->stato());
  EXPECT_EQ(1, a->schede()->count());
  EXPECT_FALSE(a->salva_orario(QString::fromStdString(cartella.path + "/x.csv"), &errore));
  EXPECT_FALSE(std::filesystem::exists(cartella.path + "/x.csv"));
  a->close();
}

TEST_F(YearWindow, AFieldThatDoesNotConvertStopsAtItsFieldAndOpensNothing) {
  struct Caso {
    QLineEdit* Tcomp_EP_::*campo;
    const char* testo;
    const char* messaggio;
  };
  const Caso casi[] = {
      {&Tcomp_EP_::Edit4, "abc",
       "Il campo \u00ABU medio involucro [W/(m2 K)]\u00BB non contiene un numero: \u00ABabc\u00BB"},
      {&Tcomp_EP_::Edit1, "-1", "(-1)"},
      {&Tcomp_EP_::EditAperture, "X=1", "\u00ABX=1\u00BB"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.testo);
    SetUp();
    QLineEdit* campo = finestra.get()->*c.campo;
    campo->setText(QString::fromUtf8(c.testo));
    finestra->chiudi->setFocus();
    QString errore;
    EXPECT_EQ(nullptr, finestra->apri_anno(venezia, &errore));
    EXPECT_TRUE(errore.contains(QString::fromUtf8(c.messaggio))) << errore.toStdString();
    EXPECT_EQ(campo, finestra->focusWidget());
    EXPECT_TRUE(finestra->findChildren<FinestraAnno*>().isEmpty());
  }
  // A weather file that does not read says so and opens nothing.
  SetUp();
  QString errore;
  EXPECT_EQ(nullptr, finestra->apri_anno(QStringLiteral("/nonexistent/x.epw"), &errore));
  EXPECT_TRUE(errore.contains(QStringLiteral("/nonexistent/x.epw"))) << errore.toStdString();
}

TEST_F(YearWindow, TheApertureFieldIsSavedAndOpenedWithTheRoom) {
  const QString file = QString::fromStdString(cartella.path + "/stanza.csv");
  finestra->EditAperture->setText(QStringLiteral("S/30=1.5 NO=2"));
  QString errore;
  ASSERT_TRUE(finestra->salva_dati(file, &errore)) << errore.toStdString();
  EXPECT_NE(std::string::npos, leggi_file(file.toStdString()).find("S/30=1.5 NO=2"));
  finestra->EditAperture->clear();
  ASSERT_TRUE(finestra->apri_dati(file, &errore)) << errore.toStdString();
  EXPECT_EQ(QStringLiteral("S/30=1.5 NO=2"), finestra->EditAperture->text());
}

// The form "Massa termica...": its texts are saved and opened with the room, a room without them is saved as
// before, and the window's year runs with the mass as the command line's, its table with the ideal needs.
TEST_F(YearWindow, TheRoomsMassIsSavedOpenedAndRunByTheYear) {
  QStringList azioni;
  for (const QAction* a : finestra->findChildren<QAction*>()) azioni << a->text();
  EXPECT_TRUE(azioni.contains(QStringLiteral("Massa termica...")));
  const QString file = QString::fromStdString(cartella.path + "/stanza.csv");
  QString errore;
  ASSERT_TRUE(finestra->salva_dati(file, &errore)) << errore.toStdString();
  EXPECT_EQ(std::string::npos, leggi_file(file.toStdString()).find("massa"));
  const std::array<std::string, 6> testi = {"pesante", "30", "9", "", "", ""};
  finestra->imposta_massa(testi);
  ASSERT_TRUE(finestra->salva_dati(file, &errore)) << errore.toStdString();
  EXPECT_NE(
      std::string::npos,
      leggi_file(file.toStdString()).find("massa,sup-pavimento,ua-finestre,ricambi,volume,sup-interne"));
  finestra->imposta_massa({});
  ASSERT_TRUE(finestra->apri_dati(file, &errore)) << errore.toStdString();
  EXPECT_EQ(testi, finestra->massa());
  // The form starts from them and gives back what it holds.
  {
    quorvex::MassaDialog modulo(finestra->massa(), finestra.get());
    EXPECT_EQ(QStringLiteral("pesante"), modulo.campi()[0]->text());
    modulo.campi()[3]->setText(QStringLiteral(" 0.3 "));
    EXPECT_EQ("0.3", modulo.testi()[3]);
  }

  FinestraAnno* a = anno_concluso();
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, a->risultato()) << a->stato().toStdString();
  ASSERT_TRUE(a->risultato()->rete);
  auto* tabella = qobject_cast<QTableWidget*>(a->schede()->widget(0));
  ASSERT_NE(nullptr, tabella);
  EXPECT_EQ(QStringLiteral("fabb. risc. [kWh]"), tabella->horizontalHeaderItem(0)->text());
  const std::string dec = finestra->separatori().decimal;
  EXPECT_EQ(QString::fromStdString(quorvex::forma_fissa(a->risultato()->anno.fabbisogno_risc_kWh, 1, dec)),
            tabella->item(12, 0)->text());
  const std::string dir = cartella.path;
  ASSERT_TRUE(a->salva_risultati(QString::fromStdString(dir + "/f.json"), &errore)) << errore.toStdString();
  const auto p = quorvex_test::esegui_calc({"--weather",       venezia.toStdString(),
                                            "--occupanti",     "2",
                                            "--u-medio",       "0.5",
                                            "--sup-disp",      "100",
                                            "--altre-fonti",   "0",
                                            "--aperture",      "S=2 E=1",
                                            "--massa",         "pesante",
                                            "--sup-pavimento", "30",
                                            "--ua-finestre",   "9",
                                            "--results",       dir + "/c.json"});
  ASSERT_EQ(0, p.status) << p.err;
  EXPECT_EQ(leggi_file(dir + "/c.json"), leggi_file(dir + "/f.json"));
  a->close();

  // Texts it cannot take stop the year before it opens, saying so.
  finestra->imposta_massa({"pesante", "", "", "", "", ""});
  EXPECT_EQ(nullptr, finestra->apri_anno(venezia, &errore));
  EXPECT_EQ(QStringLiteral("Massa termica: massa needs sup-pavimento (the floor area, m2)"), errore);
}

// The window's year takes its site as the command line does, in its preparation: the weather file's
// elevation unless the basis gives the altitude; a weather elevation out of range, where the basis gives
// none, is refused there as the weather file, before the year's window opens. The window says where the year
// runs, and the year ran there.
TEST_F(YearWindow, TheYearIsAtTheWeatherFilesElevationUnlessTheBasisGivesOne) {
  const QString chicago = QStringLiteral(QUORVEX_EXAMPLES "/USA_IL_Chicago-OHare.725300_TMY3.epw");
  std::string alta = leggi_file(chicago.toStdString());
  alta.replace(alta.rfind(',', alta.find('\n')) + 1, alta.find('\n') - alta.rfind(',', alta.find('\n')) - 1,
               "9500");
  const QString fuori = QString::fromStdString(cartella.scrivi("alta.epw", alta));
  quorvex::Progetto a_300;
  a_300.altitudine = 300;
  struct Caso {
    const char* nota;
    QString meteo;
    quorvex::Progetto base;
    double altitudine;
    quorvex::FonteAltitudine fonte;
  };
  const Caso casi[] = {
      {"Chicago's elevation", chicago, {}, 201, quorvex::FonteAltitudine::file_meteo},
      {"the basis's altitude", chicago, a_300, 300, quorvex::FonteAltitudine::base},
      {"the basis's altitude over an elevation out of range", fuori, a_300, 300,
       quorvex::FonteAltitudine::base},
  };
  const quorvex::Campi campi{"2", "", "", "0.5", "100", "", "0", "S=2"};
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nota);
    quorvex::RifiutoAnno rifiuto;
    const std::optional<quorvex::DomandaAnno> d =
        quorvex::prepara_anno(c.meteo, campi, finestra->separatori(), c.base, QString(), &rifiuto);
    ASSERT_TRUE(d) << rifiuto.messaggio.toStdString();
    EXPECT_EQ(c.altitudine, d->sito.altitudine);
    EXPECT_EQ(c.fonte, d->sito.fonte);
    EXPECT_EQ(quorvex::p_atm_altitudine(c.altitudine), d->sito.p_atm);
  }
  quorvex::RifiutoAnno rifiuto;
  EXPECT_FALSE(quorvex::prepara_anno(fuori, campi, finestra->separatori(), {}, QString(), &rifiuto));
  EXPECT_EQ(-1, rifiuto.campo);
  EXPECT_EQ(
      fuori + QStringLiteral(": the weather file gives the site an elevation of 9500 m, outside the range "
                             "[-500, 9000] m of \"altitudine_m\": give \"altitudine_m\" in the design "
                             "basis, which overrides the weather file's elevation"),
      rifiuto.messaggio);
  QString errore;
  EXPECT_EQ(nullptr, finestra->apri_anno(fuori, &errore));
  EXPECT_EQ(rifiuto.messaggio, errore);
  EXPECT_TRUE(finestra->findChildren<FinestraAnno*>().isEmpty());

  // The year the window runs is at Chicago's 201 m, which the window names.
  FinestraAnno* a = finestra->apri_anno(chicago, &errore);
  ASSERT_NE(nullptr, a) << errore.toStdString();
  EXPECT_TRUE(a->findChild<QLabel*>(QStringLiteral("luogo"))
                  ->text()
                  .endsWith(QStringLiteral("\nSito: altitudine 201 m (dal file meteo), pressione atmosferica "
                                           "98934 Pa")));
  QSignalSpy finito(a, &FinestraAnno::finito);
  ASSERT_TRUE(finito.wait(20000));
  ASSERT_NE(nullptr, a->risultato());
  EXPECT_EQ(201, a->risultato()->sito.altitudine);
  EXPECT_EQ(quorvex::FonteAltitudine::file_meteo, a->risultato()->sito.fonte);
  EXPECT_EQ(quorvex::p_atm_altitudine(201), a->risultato()->dimensionamento.dopo_invernale.p_atm);
  a->close();
}

}  // namespace
