// The window of a year of hours ("Anno tipo - <place>"), opened from the calculation window's context menu
// "Anno tipo da file meteo...": the year runs on a worker thread while a progress bar counts its hours (the
// window stays responsive, and "Annulla" stops the run); then the monthly table and the three pictures of
// the year in tabs, and buttons that save the hourly table, the year's results and the pictures.
#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/calculation/campi.h"
#include "core/calculation/progetto.h"
#include "core/report/calc_error.h"
#include "core/report/conversions.h"
#include "core/year/anno.h"
#include "core/year/meteo.h"
#include "files/year_out.h"
#include "paint/year_pictures.h"
#include "sheet/contenuto.h"

class QLabel;
class QPrinter;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimer;
class QVBoxLayout;

namespace quorvex {

// A year the calculation window asks for: its weather, the room's fields as typed, its apertures and its
// mass (none when the form "Massa termica..." is empty), with the basis in use.
struct DomandaAnno {
  QString file_meteo;
  std::shared_ptr<const AnnoMeteo> meteo;
  RichiestaAnno richiesta;  // its `meteo` points into `meteo` above
  std::string aperture;     // as typed
  QString file_progetto;    // the basis's file, empty for the built-in one
  SitoAnno sito;            // where the year runs: the altitude of the basis or of the weather file
  // What the weather's design conditions gave the basis (empty unless asked for), and the keys they set.
  QString progetto_da_meteo;
  std::vector<std::string> chiavi_da_meteo;
};

// Why a year cannot start: the message, and the field that holds what was refused (campi_descritti's index;
// campo_aperture for the apertures; -1 for the weather file).
struct RifiutoAnno {
  QString messaggio;
  int campo = -1;
  ErroreCampo::Motivo motivo = ErroreCampo::Motivo::non_numero;  // of a field
  std::string valore;                                            // the refused value, as ErroreCampo has it
};
inline constexpr int campo_aperture = 7;

// The year's preparation as the command line makes it (the core's prepara_anno, in its order): the fields
// converted as a "Calcola" does (the outdoor condition and the typed solar gain are the weather's and are not
// read), the apertures, the weather file, the year's site (a weather file whose elevation the year cannot
// take, where the basis gives no altitude, is refused as the weather file) and, with `da_meteo`, the design
// conditions of the weather file in the keys the basis's file does not give (all of them for the built-in
// basis). The mass's texts (Campi::massa) are read with `separatori` first; a mass they cannot give, or whose
// network cannot be formed once the fields are converted, is refused with "Massa termica: " and the reason.
// Nothing is reported. On a refusal returns nothing and sets `rifiuto`.
// The sheet's title block as the calculation window last confirmed it (kept in the settings), with the
// program's version and the run's date: what both windows' sheets start from.
IntestazioneFoglio intestazione_salvata();

std::optional<DomandaAnno> prepara_anno(const QString& file_meteo, const Campi& campi,
                                        const Separators& separatori, const Progetto& base,
                                        const QString& file_progetto, RifiutoAnno* rifiuto,
                                        bool da_meteo = false);

class FinestraAnno : public QDialog {
  Q_OBJECT

 public:
  // Starts the year at once; the window is freed when it is closed.
  FinestraAnno(DomandaAnno domanda, const Separators& separatori, QWidget* owner = nullptr);
  ~FinestraAnno() override;

  // True while the hours run.
  bool in_corso() const { return lavoro_.joinable(); }
  // The year, once every hour ran; none while it runs, after a stop of the design cases or a cancel.
  const RisultatoAnno* risultato() const { return risultato_ ? &*risultato_ : nullptr; }
  const OreAnno& ore() const { return ore_; }
  // What the window says of the run: its progress, its end, a stop or the cancel.
  QString stato() const;
  QTabWidget* schede() const { return schede_; }
  QProgressBar* avanzamento() const { return barra_; }

  // Writes the hourly table (CSV), the year's results (JSON) or the three pictures in the format of the
  // file's suffix (.png, .svg, .pdf), whole or not at all. False with a readable message before the year has
  // ended or when the write fails.
  bool salva_orario(const QString& file, QString* error) const;
  bool salva_risultati(const QString& file, QString* error) const;
  bool salva_figure(const QString& file, QString* error) const;
  // The year's calculation sheet with this title block, as quorvex-calc --weather --sheet writes it: a PDF
  // file whole or not at all, or painted on a printer. False with a readable message before the year has
  // ended or when the output fails.
  bool salva_relazione(const QString& file, const IntestazioneFoglio& intestazione, QString* error) const;
  bool stampa_relazione(QPrinter& printer, const IntestazioneFoglio& intestazione, QString* error) const;
  // The title block of the year's sheet: the one last confirmed for a sheet (kept in the settings), the
  // basis's file, dated today.
  IntestazioneFoglio intestazione() const;

 public slots:
  // Stops the hours at the next one; the window then says that the year was cancelled.
  void annulla();

 signals:
  // The run is over: ended, stopped or cancelled.
  void finito();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The parts the constructor builds: the year's description for its results and sheet; the place, the
  // progress bar with "Annulla" and the run's state; the row of buttons, which wait for the year's end; the
  // worker that runs the hours.
  void descrivi_anno();
  void crea_avanzamento(QVBoxLayout& layout);
  void crea_pulsanti(QVBoxLayout& layout);
  void avvia_lavoro();
  void controlla();  // the timer's look at the worker
  void mostra_anno();
  void salvaOrarioClick();
  void salvaRisultatiClick();
  void salvaFigureClick();
  void salvaRelazioneClick();
  void stampaClick();

  DomandaAnno domanda_;
  Progetto base_;  // the basis the year ran with, for the results' description
  Separators separatori_;
  DescrizioneAnno descrizione_;

  // Shared with the worker while it runs; the rest is the worker's until it is joined.
  std::atomic<int> fatte_{0};
  std::atomic<bool> annulla_{false};
  std::atomic<bool> concluso_{false};
  std::thread lavoro_;
  std::optional<RisultatoAnno> esito_lavoro_;
  QByteArray orario_lavoro_;
  OreAnno ore_lavoro_;
  QString errore_lavoro_;

  std::optional<RisultatoAnno> risultato_;
  OreAnno ore_;
  QByteArray orario_;
  QString stato_;
  bool annullato_ = false;

  QLabel* testo_stato_;
  QProgressBar* barra_;
  QPushButton* annulla_pulsante_;
  QTabWidget* schede_;
  QTableWidget* tabella_;
  QPushButton* salva_orario_;
  QPushButton* salva_risultati_;
  QPushButton* salva_figure_;
  QPushButton* salva_relazione_;
  QPushButton* stampa_;
  QTimer* timer_;
};

}  // namespace quorvex
