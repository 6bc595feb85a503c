/*
 * Works out which block of a rooms file's rows one process of a split run handles, and writes the
 * JSON manifest that describes that process's result file. leggi_shard turns the options or an
 * array job's environment into K and N, and blocco_dello_shard turns these into a range of rows.
 * ManifestoShard then gathers the input digests, the table's layout and its rows while the run
 * goes on. Its scrivi comes last, because it hashes the finished result file from disk, and the
 * manifest's exit status and table depend on any failure recorded before.
 */
#include "cli/shard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/messages.h"
#include "core/calculation/campi.h"
#include "files/file_write.h"

namespace quorvex::cli {

// Shard k, from 1 to n, gets the rows from floor(righe*(k-1)/n) up to but not including
// floor(righe*k/n). With 10 rows and 3 shards the edges are 0, 3, 6 and 10, so the blocks hold 3,
// 3 and 4 rows. Neighbours share an edge, hence no row is lost or taken twice. With fewer rows
// than shards some blocks are empty: 2 rows over 3 shards leave shard 1 with none.
BloccoShard blocco_dello_shard(int k, int n, std::size_t righe) {
  // In whole numbers, so that every shard finds the same edges. A rooms file (at most 1 GiB) has fewer
  // than 2^30 rows and there are at most max_shards shards: the product stays far within 64 bits.
  const auto bordo = [&](int i) {
    return static_cast<std::size_t>(static_cast<unsigned long long>(righe) * static_cast<unsigned>(i) /
                                    static_cast<unsigned>(n));
  };
  return {bordo(k - 1), bordo(k)};
}

// Puts the shard before the extension: "res.csv" with 2 and 8 becomes "res.2-of-8.csv". The name
// must contain a dot. The numbers are filled into the literal alone, before the joining, so a
// percent sign in the path stays as it is.
QString file_dello_shard(const QString& out, int k, int n) {
  const qsizetype punto = out.lastIndexOf(u'.');
  return out.left(punto) + QStringLiteral(".%1-of-%2").arg(k).arg(n) + out.mid(punto);
}

// The last dot counts as an extension only when it comes after the last slash. "res.2-of-8.csv"
// gives "res.2-of-8.manifest.json", while "run.1/res" keeps its whole name and gives
// "run.1/res.manifest.json".
QString manifesto_dello_shard(const QString& file_shard) {
  const qsizetype punto = file_shard.lastIndexOf(u'.');
  const qsizetype barra = file_shard.lastIndexOf(u'/');
  return (punto > barra ? file_shard.left(punto) : file_shard) + QStringLiteral(".manifest.json");
}

namespace {

// A whole number of decimal digits only, from `minimo` to `massimo`; nothing otherwise.
std::optional<long long> intero(const QString& t, long long minimo, long long massimo) {
  // Twelve digits at most keep the sum below within a long long, so it needs no overflow test.
  // Leading zeros count towards the twelve.
  if (t.isEmpty() || t.size() > 12) return std::nullopt;
  long long v = 0;
  for (const QChar c : t) {
    // Compares with the ASCII digits, so signs, spaces and the digits of other scripts are
    // refused.
    if (c < u'0' || c > u'9') return std::nullopt;
    v = v * 10 + (c.unicode() - u'0');
  }
  if (v < minimo || v > massimo) return std::nullopt;
  return v;
}

// A shard, or nothing with `errore` set to why.
using ShardLetto = std::optional<std::pair<int, int>>;

// Lets a caller set the message and return nothing in one statement. `errore` is written without a
// test and must not be null.
ShardLetto rifiuta(QString* errore, const QString& perche) {
  *errore = perche;
  return std::nullopt;
}

// An environment variable's value as a whole number from 0 to `massimo`; nothing otherwise.
std::optional<long long> variabile(const QProcessEnvironment& ambiente, const char* nome, long long massimo) {
  const QString v = ambiente.value(QLatin1String(nome));
  return intero(v, 0, massimo);
}

ShardLetto non_numero(const QProcessEnvironment& ambiente, const char* nome, QString* errore) {
  return rifiuta(errore, QStringLiteral("--shard env: %1 is '%2', not a whole number from 0 to %3")
                             .arg(QLatin1String(nome), ambiente.value(QLatin1String(nome)))
                             .arg(max_shards));
}

// --shard K/N.
ShardLetto shard_dato(const QString& valore, const QString& shards, QString* errore) {
  if (!shards.isEmpty())
    return rifiuta(errore, QStringLiteral("--shards is for --shard env; --shard K/N names N"));
  const qsizetype barra = valore.indexOf(u'/');
  // N is read first because it is the upper limit for K. "3/8" gives 3 and 8, "9/8" fails on K,
  // and "3/8/2" fails on N because "8/2" is not all digits. A failure of either part leaves k
  // empty, so the one test below covers them all.
  const std::optional<long long> n = barra < 0 ? std::nullopt : intero(valore.mid(barra + 1), 1, max_shards);
  const std::optional<long long> k = barra < 0 || !n ? std::nullopt : intero(valore.left(barra), 1, *n);
  if (!k)
    return rifiuta(errore, QStringLiteral("invalid --shard '%1': expected K/N with 1 <= K <= N <= %2, or env")
                               .arg(valore)
                               .arg(max_shards));
  return std::pair{static_cast<int>(*k), static_cast<int>(*n)};
}

// A Slurm job array: the task's index among the array's, which need not start from 0; `n_opzione`, --shards.
ShardLetto shard_di_slurm(const QProcessEnvironment& ambiente, std::optional<long long> n_opzione,
                          QString* errore) {
  // Tested before any value is read, so that an unset variable is reported as missing and not as a
  // bad number.
  for (const char* nome : {"SLURM_ARRAY_TASK_MIN", "SLURM_ARRAY_TASK_COUNT"}) {
    if (!ambiente.contains(QLatin1String(nome)))
      return rifiuta(
          errore,
          QStringLiteral("--shard env: SLURM_ARRAY_TASK_ID is set but %1 is not").arg(QLatin1String(nome)));
  }
  // 2^40 has 13 digits, so the limit of 12 digits in intero is reached first: the largest index
  // accepted is 999999999999, and the differences taken below cannot overflow.
  const auto id = variabile(ambiente, "SLURM_ARRAY_TASK_ID", 1LL << 40);
  if (!id) return non_numero(ambiente, "SLURM_ARRAY_TASK_ID", errore);
  const auto minimo = variabile(ambiente, "SLURM_ARRAY_TASK_MIN", 1LL << 40);
  if (!minimo) return non_numero(ambiente, "SLURM_ARRAY_TASK_MIN", errore);
  const auto conta = variabile(ambiente, "SLURM_ARRAY_TASK_COUNT", max_shards);
  // A count of zero passes the range test of variabile and is refused here.
  if (!conta || *conta == 0) return non_numero(ambiente, "SLURM_ARRAY_TASK_COUNT", errore);
  if (n_opzione && *n_opzione != *conta)
    return rifiuta(errore, QStringLiteral("--shard env: --shards %1 but SLURM_ARRAY_TASK_COUNT is %2")
                               .arg(*n_opzione)
                               .arg(*conta));
  // An array with a step or gaps (--array=0-6:2, --array=1,3,8) has indices that are not one shard each.
  if (ambiente.contains(QStringLiteral("SLURM_ARRAY_TASK_MAX"))) {
    const auto massimo = variabile(ambiente, "SLURM_ARRAY_TASK_MAX", 1LL << 40);
    if (!massimo) return non_numero(ambiente, "SLURM_ARRAY_TASK_MAX", errore);
    // Indices that follow one another fill the whole span from minimum to maximum. For
    // --array=0-6:2 the span is 6 - 0 + 1 = 7 but the count is 4, so it is refused. For
    // --array=5-8 both are 4.
    if (*massimo - *minimo + 1 != *conta)
      return rifiuta(errore,
                     QStringLiteral("--shard env: the Slurm array runs %1 tasks from %2 to %3 "
                                    "(SLURM_ARRAY_TASK_COUNT, _MIN, _MAX): its indices must follow one "
                                    "another, as --array=0-%4 gives")
                         .arg(*conta)
                         .arg(*minimo)
                         .arg(*massimo)
                         .arg(*conta - 1));
  }
  if (*id < *minimo || *id - *minimo >= *conta)
    return rifiuta(errore,
                   QStringLiteral("--shard env: SLURM_ARRAY_TASK_ID %1 is not among the %2 tasks from "
                                  "SLURM_ARRAY_TASK_MIN %3")
                       .arg(*id)
                       .arg(*conta)
                       .arg(*minimo));
  // Shards count from 1. In --array=5-8, task 7 is shard 7 - 5 + 1 = 3 of 4. The test above keeps
  // the difference below the count, itself at most max_shards, so the narrowing to int loses
  // nothing.
  return std::pair{static_cast<int>(*id - *minimo + 1), static_cast<int>(*conta)};
}

// An index from 0 in the variable `nome` (AWS Batch's, Kubernetes's), with the number of shards from
// --shards (`n_opzione`).
ShardLetto shard_dell_indice(const QProcessEnvironment& ambiente, const char* nome,
                             std::optional<long long> n_opzione, QString* errore) {
  if (!n_opzione)
    return rifiuta(
        errore,
        QStringLiteral("--shard env: %1 is set, but not the number of shards: give it with --shards N")
            .arg(QLatin1String(nome)));
  const auto indice = variabile(ambiente, nome, max_shards);
  if (!indice) return non_numero(ambiente, nome, errore);
  // The index counts from 0, so one equal to N is already outside: with --shards 8 the last index
  // is 7, which becomes shard 8 of 8.
  if (*indice >= *n_opzione)
    return rifiuta(errore,
                   QStringLiteral("--shard env: %1 is %2, but --shards %3 counts the shards from 0 to %4")
                       .arg(QLatin1String(nome))
                       .arg(*indice)
                       .arg(*n_opzione)
                       .arg(*n_opzione - 1));
  return std::pair{static_cast<int>(*indice + 1), static_cast<int>(*n_opzione)};
}

}  // namespace

// Any value other than exactly "env" is taken as K/N. For "env" the first variable found decides,
// Slurm's before the other two, and a bad value in it is an error: the next variable is not tried.
// --shards is checked before the environment is looked at.
std::optional<std::pair<int, int>> leggi_shard(const QString& valore, const QString& shards,
                                               const QProcessEnvironment& ambiente, QString* errore) {
  if (valore != QLatin1String("env")) return shard_dato(valore, shards, errore);
  std::optional<long long> n_opzione;
  if (!shards.isEmpty()) {
    n_opzione = intero(shards, 1, max_shards);
    if (!n_opzione)
      return rifiuta(errore, QStringLiteral("invalid --shards '%1': expected a whole number from 1 to %2")
                                 .arg(shards)
                                 .arg(max_shards));
  }
  if (ambiente.contains(QStringLiteral("SLURM_ARRAY_TASK_ID")))
    return shard_di_slurm(ambiente, n_opzione, errore);
  for (const char* nome : {"AWS_BATCH_JOB_ARRAY_INDEX", "JOB_COMPLETION_INDEX"}) {
    if (ambiente.contains(QLatin1String(nome))) return shard_dell_indice(ambiente, nome, n_opzione, errore);
  }
  return rifiuta(
      errore, QStringLiteral("--shard env: none of SLURM_ARRAY_TASK_ID, AWS_BATCH_JOB_ARRAY_INDEX and "
                             "JOB_COMPLETION_INDEX is set (not a task of an array job?); give --shard K/N"));
}

// Reads the file through to its end. A digest is 64 hexadecimal digits, so an empty result can
// only mean failure. `errore` is left alone on success, and scrivi relies on that to tell the two
// apart.
QString sha256_del_file(const QString& file, QString* errore) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    *errore = QStringLiteral("cannot read %1: %2").arg(file, f.errorString());
    return {};
  }
  QCryptographicHash h(QCryptographicHash::Sha256);
  if (!h.addData(&f)) {
    *errore = QStringLiteral("cannot read %1: %2").arg(file, f.errorString());
    return {};
  }
  return QString::fromLatin1(h.result().toHex());
}

// One digest over the options, by which the manifests of different shards can be compared. The
// shard's own number and its output file stay out of it, so they do not make two shards differ.
// The order of the entries and their fixed words are part of the digest: changing either changes
// it for the same options.
QString impronta_opzioni(const Argomenti& a) {
  QCryptographicHash h(QCryptographicHash::Sha256);
  const auto aggiungi = [&h](std::string_view t) {
    h.addData(QByteArrayView(t.data(), static_cast<qsizetype>(t.size())));
    // The zero byte ends each entry, so that "ab" then "c" does not hash like "a" then "bc". The
    // length is given because the byte would otherwise be taken as the end of the text.
    h.addData(QByteArrayView("\0", 1));
  };
  for (const DescrizioneCampo& c : campi_descritti) aggiungi(a.campi.*(c.membro));
  aggiungi(a.campi.aperture);
  aggiungi(std::to_string(a.W) + "x" + std::to_string(a.H));
  aggiungi(a.separatori.decimal);
  // An option that is off still adds an empty entry with its zero byte, which keeps the entries
  // after it in their places.
  aggiungi(a.design_from_weather ? "design-from-weather" : "");
  aggiungi(a.sheet_appendix ? "sheet-appendix" : "");
  aggiungi(!a.csv ? "" : a.csv->delimiter == ';' ? "csv excel-it" : "csv standard");
  for (const QString* t : {&a.project_name, &a.author}) aggiungi(t->toStdString());
  return QString::fromLatin1(h.result().toHex());
}

// Must come before scrivi, which puts both the row count and the block in the manifest.
void ManifestoShard::imposta_righe(std::size_t righe) {
  righe_ = righe;
  blocco_ = blocco_dello_shard(a_.shard_k, a_.shard_n, righe);
}

// Hashes the file at the moment of the call. A failure does not stop the run: the entry is kept
// with an empty digest, and the first error is held until scrivi reports it.
void ManifestoShard::legge(const QString& file, const QString& cosa) {
  QString errore;
  QString h = sha256_del_file(file, &errore);
  if (h.isEmpty() && errore_ingressi_.isEmpty()) errore_ingressi_ = errore;
  ingressi_.push_back({file, cosa, std::move(h)});
}

// Must come before the first riga that has values, because the number of columns stored here is
// how many values riga reads. A second call replaces the columns.
void ManifestoShard::tabella(const std::string& testata, std::size_t larghezza,
                             const std::vector<TableColumn>& colonne) {
  testata_ = testata;
  larghezza_ = larghezza;
  colonne_.clear();
  for (const TableColumn& c : colonne) colonne_.emplace_back(c.decimals, c.title.size());
}

// Adds one row to a temporary file instead of memory, as a compact JSON array: the line, then the
// values if `valori` is not null, which must hold one per column. Values go in as numbers, not as
// the line's formatted text; one that is not finite becomes null.
void ManifestoShard::riga(const std::string& linea, const double* valori) {
  // After one failed write the table has a gap, so later rows are dropped and scrivi will refuse
  // to write the manifest.
  if (righe_perse_) return;
  if (!righe_tabella_) righe_tabella_.reset(std::tmpfile());
  QJsonArray r{QString::fromStdString(linea)};
  if (valori) {
    for (std::size_t c = 0; c < colonne_.size(); ++c) r.append(valori[c]);
  }
  // The separator goes before each row but the first, so the temporary file is at any time the
  // inside of a valid JSON array, with no trailing comma.
  QByteArray testo = n_righe_tabella_++ == 0 ? QByteArray("\n") : QByteArray(",\n");
  testo += QJsonDocument(r).toJson(QJsonDocument::Compact);
  // This also catches a temporary file that could not be created, since the pointer is then still
  // null.
  if (!righe_tabella_ || std::fwrite(testo.constData(), 1, static_cast<std::size_t>(testo.size()),
                                     righe_tabella_.get()) != static_cast<std::size_t>(testo.size()))
    righe_perse_ = true;
}

void ManifestoShard::corpo(qint64 inizio, qint64 fine_dal_fondo) {
  inizio_corpo_ = inizio;
  fine_corpo_ = fine_dal_fondo;
}

QJsonObject ManifestoShard::descrizione(int status, std::size_t concluse, std::size_t fermate,
                                        std::size_t con_ore_fermate,
                                        const std::vector<QString>& elenco_fermate, const QString& sha_uscita,
                                        qint64 byte_uscita) const {
  QJsonObject m;
  m.insert(QStringLiteral("program"), QStringLiteral("quorvex-calc"));
  m.insert(QStringLiteral("version"), QStringLiteral(QUORVEX_VERSION));
  m.insert(QStringLiteral("mode"), QLatin1String(modo_));
  m.insert(QStringLiteral("shard"), a_.shard_k);
  m.insert(QStringLiteral("shards"), a_.shard_n);
  m.insert(QStringLiteral("rows_in_file"), static_cast<qint64>(righe_));
  // The rows of the file's data, counted from 1, that the shard ran; none for an empty block.
  QJsonArray righe;
  // The block counts from 0 and leaves out its end, while the manifest counts from 1 and includes
  // it. The block from 3 to 6 is therefore written as [4, 6]: only the start needs the added 1.
  if (blocco_.righe() > 0) {
    righe.append(static_cast<qint64>(blocco_.inizio + 1));
    righe.append(static_cast<qint64>(blocco_.fine));
  }
  m.insert(QStringLiteral("rows"), righe);
  QJsonArray ingressi;
  for (const Ingresso& i : ingressi_) {
    ingressi.append(QJsonObject{{QStringLiteral("what"), i.cosa},
                                {QStringLiteral("file"), i.file},
                                {QStringLiteral("sha256"), i.sha256}});
  }
  m.insert(QStringLiteral("inputs"), ingressi);
  m.insert(QStringLiteral("options_sha256"), impronta_opzioni(a_));
  m.insert(QStringLiteral("out"), QFileInfo(a_.out_intero).fileName());
  m.insert(QStringLiteral("result_file"), QFileInfo(a_.out).fileName());
  m.insert(QStringLiteral("result_sha256"), sha_uscita);
  m.insert(QStringLiteral("result_bytes"), byte_uscita);
  m.insert(QStringLiteral("rows_start"), inizio_corpo_);
  m.insert(QStringLiteral("rows_end_from_end"), fine_corpo_);
  m.insert(QStringLiteral("ended"), static_cast<qint64>(concluse));
  m.insert(QStringLiteral("stopped"), static_cast<qint64>(fermate));
  // Compares the text, not the pointers. The key is absent in other modes.
  if (std::string_view(modo_) == "rooms-years")
    m.insert(QStringLiteral("with_stopped_hours"), static_cast<qint64>(con_ore_fermate));
  QJsonArray elenco;
  for (const QString& f : elenco_fermate) elenco.append(f);
  m.insert(QStringLiteral("first_stops"), elenco);
  if (n_vapore_ > 0) {
    m.insert(QStringLiteral("vapour_pressure_rooms"), static_cast<qint64>(n_vapore_));
    QJsonArray vapore;
    for (const QString& v : elenco_vapore_) vapore.append(v);
    m.insert(QStringLiteral("first_vapour_pressure"), vapore);
  }
  m.insert(QStringLiteral("sheets"), !a_.sheet_dir.isEmpty());
  m.insert(QStringLiteral("exit_status"), status);
  return m;
}

// Returns the manifest's text up to the open bracket of the table's rows. The rows are then copied
// in from the temporary file and scrivi closes the brackets, so the whole table never has to be
// built in memory.
QByteArray ManifestoShard::testa_con_tabella(const QJsonObject& m) const {
  QJsonArray colonne;
  for (const auto& [decimali, larghezza] : colonne_)
    colonne.append(QJsonArray{decimali, static_cast<qint64>(larghezza)});
  // The table last: its header, the names' width, each column's decimals and width, then a row per room,
  // its line and, when it ended, its values.
  QByteArray testa = QJsonDocument(m).toJson(QJsonDocument::Indented);
  // Takes off the closing brace so that another member can be added as text. The comma that
  // follows is valid only because the object already has members.
  testa.chop(3);  // "\n}\n"
  testa += ",\n    \"table\": {\"header\": ";
  // QJsonDocument writes only arrays and objects, so the header is wrapped in an array to have it
  // quoted and escaped, and the two brackets are then cut off.
  testa += QJsonDocument(QJsonArray{QString::fromStdString(testata_)})
               .toJson(QJsonDocument::Compact)
               .mid(1)
               .chopped(1);
  testa += ", \"name_width\": " + QByteArray::number(static_cast<qulonglong>(larghezza_));
  testa += ", \"columns\": " + QJsonDocument(colonne).toJson(QJsonDocument::Compact);
  testa += ", \"rows\": [";
  return testa;
}

void ManifestoShard::copia_righe_tabella(WholeFileStream& scritto) {
  if (!righe_tabella_ || righe_perse_) return;
  // Goes back to the start; C also requires a repositioning between writing a stream and reading
  // it.
  std::rewind(righe_tabella_.get());
  QByteArray pezzo(1 << 16, Qt::Uninitialized);
  for (std::size_t n;
       (n = std::fread(pezzo.data(), 1, static_cast<std::size_t>(pezzo.size()), righe_tabella_.get())) > 0;)
    scritto.append(pezzo.left(static_cast<qsizetype>(n)));
  // fread returns 0 both at the end and on an error. Only an error marks the rows as lost, which
  // scrivi tests after this call.
  if (std::ferror(righe_tabella_.get())) righe_perse_ = true;
}

// Call it once the result file is complete. Returns the status to exit with: the one given, or
// exit_error when an input or the result could not be hashed after an otherwise good run, or when
// the manifest could not be written.
int ManifestoShard::scrivi(int status, std::size_t concluse, std::size_t fermate, std::size_t con_ore_fermate,
                           const std::vector<QString>& elenco_fermate) {
  const QString nome = manifesto_dello_shard(a_.out);
  QString errore = errore_ingressi_;
  QString sha_uscita;
  qint64 byte_uscita = -1;
  if (errore.isEmpty()) {
    sha_uscita = sha256_del_file(a_.out, &errore);
    byte_uscita = QFileInfo(a_.out).size();
  }
  if (!errore.isEmpty()) {
    report_error(QStringLiteral("%1; the shard's manifest says it did not finish").arg(errore));
    // Done before descrizione, so that the manifest records the changed status. A status that
    // already tells of a failure is kept.
    if (status == exit_ok) status = exit_error;
  }
  WholeFileStream scritto(nome);
  scritto.append(testa_con_tabella(
      descrizione(status, concluse, fermate, con_ore_fermate, elenco_fermate, sha_uscita, byte_uscita)));
  copia_righe_tabella(scritto);
  // Closes the rows, the table and the object left open by testa_con_tabella. With no rows this
  // still gives a valid empty array.
  scritto.append("\n]}\n}\n");
  QString motivo =
      righe_perse_ ? QStringLiteral("its table could not be kept in a temporary file") : QString();
  // With rows lost, commit is not called and `motivo` keeps the text set above; otherwise commit
  // receives it to give its own reason.
  if (!righe_perse_ && scritto.commit(&motivo)) return status;
  report_error(QStringLiteral("cannot write %1: %2").arg(nome, motivo));
  return exit_error;
}

}  // namespace quorvex::cli
