// A rooms file run in shards (--shard K/N): the whole file is read and checked by every shard, each runs
// the K-th of N contiguous blocks of its rows, and writes, beside its result file, a manifest of what it
// read and what it gave; --merge rebuilds the whole run's result file and table from the shards.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/options.h"
#include "cli/table_text.h"
#include "files/file_write.h"

namespace quorvex::cli {

// The rows, counted from 0, that shard k of n (1 <= k <= n) runs of a file of `righe` rows: [inizio, fine).
// The blocks follow one another in the file's order and differ in size by one row at most; with more
// shards than rows, some are empty.
struct BloccoShard {
  std::size_t inizio = 0;
  std::size_t fine = 0;
  std::size_t righe() const { return fine - inizio; }
};
BloccoShard blocco_dello_shard(int k, int n, std::size_t righe);

// A shard's result file for --out FILE: FILE with ".K-of-N" before its suffix ("res.csv", 3 of 8:
// "res.3-of-8.csv").
QString file_dello_shard(const QString& out, int k, int n);
// The manifest beside a shard's result file: ".manifest.json" in place of its suffix
// ("res.3-of-8.manifest.json").
QString manifesto_dello_shard(const QString& file_shard);

// The largest number of shards accepted.
inline constexpr int max_shards = 1000000;

// --shard's value: "K/N", or "env" for K and N from an array job's environment (Slurm's
// SLURM_ARRAY_TASK_ID, _MIN and _COUNT; AWS Batch's AWS_BATCH_JOB_ARRAY_INDEX or Kubernetes's
// JOB_COMPLETION_INDEX, both from 0, with N from `shards`, --shards's value, empty when not given).
// Nothing on a usage error, and `errore` says which value or variable is wrong.
std::optional<std::pair<int, int>> leggi_shard(const QString& valore, const QString& shards,
                                               const QProcessEnvironment& ambiente, QString* errore);

// The SHA-256 of a file's bytes, in hex; empty when it cannot be read (`errore` says why).
QString sha256_del_file(const QString& file, QString* errore);

// What a shard keeps while it runs, for the manifest it writes at its end.
class ManifestoShard {
 public:
  // `modo`: "rooms" or "rooms-years".
  ManifestoShard(const Argomenti& a, const char* modo) : a_(a), modo_(modo) {}

  // The rows of the whole file, once the first pass has read them all: they set the shard's block.
  void imposta_righe(std::size_t righe);

  const BloccoShard& blocco() const { return blocco_; }
  // A file the run read (the rooms file, a design file, the weather file), as the run names it.
  void legge(const QString& file, const QString& cosa);
  // The table's header, its names' width and each column's decimals and width, as the shard prints them.
  void tabella(const std::string& testata, std::size_t larghezza, const std::vector<TableColumn>& colonne);
  // A row of the shard, in order: its table line and, when it ended, its values for the totals (the table's
  // columns, in full precision: the merge adds them in the whole run's order).
  void riga(const std::string& linea, const double* valori);
  // Where the rows begin and end in the result file: its header and its end are the whole run's.
  void corpo(qint64 inizio, qint64 fine_dal_fondo);
  // The rooms whose outdoor humidity was read as a vapour pressure, and the first ones as standard error
  // names them: the merge says them as the whole run does.
  void vapore(std::size_t n, const std::vector<QString>& elenco) {
    n_vapore_ = n;
    elenco_vapore_ = elenco;
  }
  // Writes the manifest beside the result file. `status`: the shard's exit status, as far as its own
  // outputs go; the counts of rooms that ended and stopped (and, for years, that had hours stopped); the
  // first stops as standard error lists them. Returns the shard's exit status, 1 when the manifest could
  // not be written (said on standard error).
  int scrivi(int status, std::size_t concluse, std::size_t fermate, std::size_t con_ore_fermate,
             const std::vector<QString>& elenco_fermate);

 private:
  // The manifest's description of the shard, as scrivi's arguments and the result file's hash and size.
  QJsonObject descrizione(int status, std::size_t concluse, std::size_t fermate, std::size_t con_ore_fermate,
                          const std::vector<QString>& elenco_fermate, const QString& sha_uscita,
                          qint64 byte_uscita) const;
  // The manifest's text up to its table's rows: the description `m`, then the table's header, names' width
  // and columns.
  QByteArray testa_con_tabella(const QJsonObject& m) const;
  // The table's rows, from the temporary file that kept them, into the manifest (righe_perse_ when a read
  // failed).
  void copia_righe_tabella(WholeFileStream& scritto);

  const Argomenti& a_;
  const char* modo_;
  std::size_t righe_ = 0;
  BloccoShard blocco_;
  struct Ingresso {
    QString file, cosa, sha256;
  };
  std::vector<Ingresso> ingressi_;
  QString errore_ingressi_;
  std::string testata_;
  std::size_t larghezza_ = 0;
  std::vector<std::pair<int, std::size_t>> colonne_;
  // The table's rows as the manifest writes them, one JSON array a line, kept in an unnamed temporary file
  // (a shard of a million rooms holds none of them in memory).
  struct ChiudiFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, ChiudiFile> righe_tabella_;
  std::size_t n_righe_tabella_ = 0;
  bool righe_perse_ = false;
  qint64 inizio_corpo_ = 0, fine_corpo_ = 0;
  std::size_t n_vapore_ = 0;
  std::vector<QString> elenco_vapore_;
};

// Reads rows with `leggi` (which counts them in `lette`) until one of `blocco`; false past its end, or when
// `leggi` gives none.
template <class Voce, class Leggi>
bool prossima_del_blocco(const BloccoShard& blocco, const std::size_t& lette, Leggi& leggi, Voce& v) {
  while (lette < blocco.fine) {
    if (!leggi(v)) return false;
    if (lette > blocco.inizio) return true;
  }
  return false;
}

// The whole run's fingerprint of what shapes the rooms' results besides the files: the field options,
// the apertures, the client size, the decimal mark, --design-from-weather, the sheets' title block.
QString impronta_opzioni(const Argomenti& a);

}  // namespace quorvex::cli
