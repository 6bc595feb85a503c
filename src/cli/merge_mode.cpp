// quorvex-calc --merge: the shards of a rooms run (--shard K/N) made the whole run's result file, table and
// exit status. Every shard's manifest is checked against the others' and against its own result file
// before a byte is written, so that a merged file is never made of shards of different runs.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/messages.h"
#include "cli/modes.h"
#include "cli/shard.h"
#include "cli/table_text.h"
#include "core/report/number_forms.h"
#include "files/file_write.h"
#include "files/input_file.h"
#include "files/standard_descriptors.h"

namespace quorvex::cli {

namespace {

// The most stopped rooms standard error lists one by one, as the whole run does.
constexpr std::size_t max_fermate_elencate = 20;

// A manifest larger than this is not one (a manifest holds a table line and a few numbers per room).
constexpr qint64 max_byte_manifesto = qint64{1} << 32;

struct Shard {
  QString manifesto;  // its manifest's path
  QString file;       // its result file's path
  QJsonObject m;
  int k = 0, n = 0;
  qint64 inizio = 0, fine = 0;  // where its rows lie in its result file
  QByteArray impronta;          // its manifest's SHA-256, which is read again for the table
  bool coerente = false;        // whether its record holds together
  // How the messages name it.
  QString nome() const { return QStringLiteral("shard %1 of %2 (%3)").arg(k).arg(n).arg(file); }
};

// The file `nome` in the folder of `file`, named as `file` is (no "./" before a name in the current folder).
QString accanto(const QString& file, const QString& nome) {
  const QString cartella = QFileInfo(file).path();
  return cartella == QLatin1String(".") ? nome : QDir(cartella).filePath(nome);
}

bool coerente(const QJsonObject& m);

// The manifests the arguments name: a manifest itself, a shard's result file (its manifest beside it), or a
// folder (every manifest in it). False, said on standard error, when one cannot be read.
bool leggi_manifesti(const std::vector<QString>& argomenti, std::vector<Shard>& shard) {
  std::vector<QString> manifesti;
  for (const QString& a : argomenti) {
    const QFileInfo fi(a);
    if (fi.isDir()) {
      const QStringList nomi =
          QDir(a).entryList({QStringLiteral("*.manifest.json")}, QDir::Files | QDir::Hidden, QDir::Name);
      if (nomi.isEmpty()) {
        report_error(
            QStringLiteral("--merge: the folder %1 holds no shard manifest (*.manifest.json)").arg(a));
        return false;
      }
      for (const QString& n : nomi) manifesti.push_back(QDir(a).filePath(n));
    } else if (a.endsWith(QStringLiteral(".manifest.json"))) {
      manifesti.push_back(a);
    } else {
      manifesti.push_back(manifesto_dello_shard(a));
    }
  }
  for (const QString& f : manifesti) {
    QString errore;
    const std::optional<QByteArray> testo = read_input_file(
        f, max_byte_manifesto, QStringLiteral("%1: larger than a shard's manifest can be").arg(f), &errore);
    if (!testo) {
      report_error(QStringLiteral("--merge: %1 (each shard's result file needs the manifest its run wrote "
                                  "beside it)")
                       .arg(errore));
      return false;
    }
    const QJsonObject m = QJsonDocument::fromJson(*testo).object();
    const auto intero = [&](const char* chiave) { return m.value(QLatin1String(chiave)).toInteger(-1); };
    Shard s;
    s.manifesto = f;
    s.m = m;
    s.k = static_cast<int>(intero("shard"));
    s.n = static_cast<int>(intero("shards"));
    s.inizio = intero("rows_start");
    s.fine = intero("result_bytes") - intero("rows_end_from_end");
    const QString risultato = m.value(QStringLiteral("result_file")).toString();
    if (m.value(QStringLiteral("program")).toString() != QLatin1String("quorvex-calc") || s.n < 1 ||
        s.k < 1 || s.k > s.n || risultato.isEmpty() || risultato.contains(u'/') || s.inizio < 0 ||
        s.fine < s.inizio || !m.value(QStringLiteral("table")).isObject()) {
      report_error(QStringLiteral("--merge: %1 is not the manifest of a shard of quorvex-calc").arg(f));
      return false;
    }
    s.file = accanto(f, risultato);
    s.impronta = QCryptographicHash::hash(*testo, QCryptographicHash::Sha256);
    // The rows of its table are read again for the table, one shard at a time, so that the merge of a
    // million rooms does not hold them all.
    s.coerente = coerente(s.m);
    QJsonObject tabella = s.m.value(QStringLiteral("table")).toObject();
    tabella.remove(QStringLiteral("rows"));
    s.m.insert(QStringLiteral("table"), tabella);
    shard.push_back(std::move(s));
  }
  return true;
}

// The inputs a manifest lists: what each is and its hash, which must agree between the shards, and its
// name, which need not (shards on machines that mount the files elsewhere).
struct Ingresso {
  QString cosa, sha256, file;
};
std::vector<Ingresso> ingressi_di(const Shard& s) {
  std::vector<Ingresso> v;
  for (const QJsonValue i : s.m.value(QStringLiteral("inputs")).toArray()) {
    const QJsonObject o = i.toObject();
    v.push_back({o.value(QStringLiteral("what")).toString(), o.value(QStringLiteral("sha256")).toString(),
                 o.value(QStringLiteral("file")).toString()});
  }
  return v;
}

// The first reason why `s` cannot be merged with `primo` (shard 1), empty when there is none.
QString discordanza(const Shard& s, const Shard& primo) {
  const auto testo = [](const Shard& x, const char* chiave) {
    return x.m.value(QLatin1String(chiave)).toString();
  };
  if (testo(s, "version") != testo(primo, "version"))
    return QStringLiteral("%1 was written by quorvex-calc %2, %3 by %4")
        .arg(s.nome(), testo(s, "version"), primo.nome(), testo(primo, "version"));
  if (testo(s, "mode") != testo(primo, "mode"))
    return QStringLiteral("%1 ran %2, %3 %4")
        .arg(s.nome(), testo(s, "mode"), primo.nome(), testo(primo, "mode"));
  const std::vector<Ingresso> a = ingressi_di(s), b = ingressi_di(primo);
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    if (i < a.size() && i < b.size() && a[i].cosa == b[i].cosa && a[i].sha256 == b[i].sha256) continue;
    const auto quale = [](const std::vector<Ingresso>& v, std::size_t j) {
      return j < v.size()
                 ? QStringLiteral("%1 %2 (SHA-256 %3...)").arg(v[j].cosa, v[j].file, v[j].sha256.left(16))
                 : QStringLiteral("no such input");
    };
    return QStringLiteral("%1 read other inputs than %2: %3 where %4 read %5")
        .arg(s.nome(), primo.nome(), quale(a, i), primo.nome(), quale(b, i));
  }
  if (testo(s, "options_sha256") != testo(primo, "options_sha256"))
    return QStringLiteral(
               "%1 ran with other options than %2 (the field options, --aperture, --size, the "
               "locale's decimal mark, --design-from-weather or the sheets' title block)")
        .arg(s.nome(), primo.nome());
  if (testo(s, "out") != testo(primo, "out"))
    return QStringLiteral("%1 was run for --out %2, %3 for --out %4")
        .arg(s.nome(), testo(s, "out"), primo.nome(), testo(primo, "out"));
  if (s.m.value(QStringLiteral("rows_in_file")) != primo.m.value(QStringLiteral("rows_in_file")))
    return QStringLiteral("%1 counted other rows than %2").arg(s.nome(), primo.nome());
  return {};
}

// Whether a shard's record holds together: its rows are its block, a table row for each, with the
// table's values for each that ended.
bool coerente(const QJsonObject& m) {
  const QJsonObject t = m.value(QStringLiteral("table")).toObject();
  const qint64 righe = m.value(QStringLiteral("rows_in_file")).toInteger(-1);
  const qint64 k = m.value(QStringLiteral("shard")).toInteger(),
               n = m.value(QStringLiteral("shards")).toInteger();
  if (righe < 0) return false;
  const BloccoShard b =
      blocco_dello_shard(static_cast<int>(k), static_cast<int>(n), static_cast<std::size_t>(righe));
  const QJsonArray r = m.value(QStringLiteral("rows")).toArray();
  if (b.righe() == 0 ? !r.isEmpty()
                     : r.size() != 2 || r[0].toInteger() != static_cast<qint64>(b.inizio) + 1 ||
                           r[1].toInteger() != static_cast<qint64>(b.fine))
    return false;
  const qint64 concluse = m.value(QStringLiteral("ended")).toInteger(-1);
  const qint64 fermate = m.value(QStringLiteral("stopped")).toInteger(-1);
  const qsizetype colonne = t.value(QStringLiteral("columns")).toArray().size();
  const QJsonArray tabella = t.value(QStringLiteral("rows")).toArray();
  if (tabella.size() != static_cast<qsizetype>(b.righe()) ||
      concluse + fermate != static_cast<qint64>(b.righe()))
    return false;
  qint64 con_valori = 0;
  for (const QJsonValue v : tabella) {
    const QJsonArray riga = v.toArray();
    if (!riga[0].isString() || (riga.size() != 1 && riga.size() != colonne + 1)) return false;
    con_valori += riga.size() > 1;
  }
  return con_valori == concluse;
}

// Copies bytes [da, a) of `file` to `uscita`; a JSON shard's rows after others' begin with ",\n" where
// the shard's first began with "\n".
bool copia(const QString& file, qint64 da, qint64 a, WholeFileStream& uscita, bool virgola, QString* errore) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly) || !f.seek(da)) {
    *errore = QStringLiteral("cannot read %1: %2").arg(file, f.errorString());
    return false;
  }
  constexpr qint64 pezzo = qint64{1} << 20;
  bool primo = true;
  for (qint64 p = da; p < a;) {
    QByteArray b = f.read(std::min(pezzo, a - p));
    if (b.isEmpty()) {
      *errore = QStringLiteral("cannot read %1: it ended early").arg(file);
      return false;
    }
    p += b.size();
    if (primo && virgola && b.startsWith('\n')) b.prepend(',');
    primo = false;
    uscita.append(b);
  }
  return true;
}

// One shard of each K of the same N, none missing, in `per_k`. False, said on standard error, otherwise.
bool uno_per_k(const std::vector<Shard>& shard, std::map<int, const Shard*>& per_k) {
  const int n = shard.front().n;
  for (const Shard& s : shard) {
    if (s.n != n) {
      report_error(QStringLiteral("--merge: %1 is one of %2 shards, %3 one of %4: give the shards of one run")
                       .arg(s.nome())
                       .arg(s.n)
                       .arg(shard.front().nome())
                       .arg(n));
      return false;
    }
    if (const auto [it, nuovo] = per_k.emplace(s.k, &s); !nuovo) {
      report_error(QStringLiteral("--merge: shard %1 of %2 is given twice: %3 and %4")
                       .arg(s.k)
                       .arg(n)
                       .arg(it->second->manifesto, s.manifesto));
      return false;
    }
  }
  const Shard& primo = *per_k.begin()->second;
  for (int k = 1; k <= n; ++k) {
    if (per_k.count(k)) continue;
    const QString atteso =
        accanto(primo.manifesto, file_dello_shard(primo.m.value(QStringLiteral("out")).toString(), k, n));
    report_error(
        QStringLiteral("--merge: shard %1 of %2 is missing (%3 and its manifest): run it, then merge")
            .arg(k)
            .arg(n)
            .arg(atteso));
    return false;
  }
  return true;
}

// Shards of the same run as `primo`, each done and still as its manifest says. False, said on standard
// error, otherwise.
bool shard_di_una_corsa(const std::map<int, const Shard*>& per_k, const Shard& primo) {
  for (const auto& [k, s] : per_k) {
    if (const QString d = discordanza(*s, primo); !d.isEmpty()) {
      report_error(QStringLiteral("--merge: ") + d);
      return false;
    }
    if (!s->coerente) {
      report_error(QStringLiteral("--merge: the manifest %1 does not hold together (edited?): run %2 again")
                       .arg(s->manifesto, s->nome()));
      return false;
    }
    const int status = static_cast<int>(s->m.value(QStringLiteral("exit_status")).toInteger(-1));
    if (status != exit_ok) {
      report_error(QStringLiteral("--merge: %1 did not finish (its exit status was %2): run it again")
                       .arg(s->nome())
                       .arg(status));
      return false;
    }
    QString errore;
    const QString h = sha256_del_file(s->file, &errore);
    if (h.isEmpty()) {
      report_error(QStringLiteral("--merge: %1: %2").arg(s->nome(), errore));
      return false;
    }
    if (h != s->m.value(QStringLiteral("result_sha256")).toString() ||
        QFileInfo(s->file).size() != s->m.value(QStringLiteral("result_bytes")).toInteger(-1)) {
      report_error(QStringLiteral("--merge: %1 does not match its manifest %2 (written or changed after it): "
                                  "run the shard again")
                       .arg(s->nome(), s->manifesto));
      return false;
    }
  }
  return true;
}

// The whole run's file, `out` (empty when not asked for): where a folder is named, in it under the name the
// shards were given; JSON (`json`) when the shards wrote JSON. False, said on standard error, when --out
// names a file of the other format or one of the shards' files.
bool file_intero(const Argomenti& a, const std::vector<Shard>& shard, const Shard& primo, QString& out,
                 bool& json) {
  out = a.out;
  const QString nome_intero = primo.m.value(QStringLiteral("out")).toString();
  if (!out.isEmpty() && QFileInfo(out).isDir()) out = QDir(out).filePath(nome_intero);
  json = nome_intero.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive);
  if (!out.isEmpty() && out.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive) != json) {
    report_error(QStringLiteral("--merge: --out %1: the shards wrote %2, so the whole run's file is %3")
                     .arg(out, json ? QStringLiteral("JSON") : QStringLiteral("CSV"), nome_intero));
    return false;
  }
  RunInputs ingressi;
  for (const Shard& s : shard) {
    ingressi.add(s.file, QStringLiteral("the result file of %1").arg(s.nome()));
    ingressi.add(s.manifesto, QStringLiteral("the manifest of %1").arg(s.nome()));
  }
  return !refused(ingressi.output_over_input({{"--out", out}}));
}

// Writes the whole run's file `out`: the first shard's header, every shard's rows in order, its end. False,
// said on standard error, when it could not be.
bool scrivi_file_intero(const QString& out, const Shard& primo, const std::map<int, const Shard*>& per_k,
                        bool json) {
  WholeFileStream uscita(out);
  QString errore;
  bool riuscito = copia(primo.file, 0, primo.inizio, uscita, false, &errore);
  bool righe_prima = false;
  for (const auto& [k, s] : per_k) {
    if (!riuscito) break;
    riuscito = copia(s->file, s->inizio, s->fine, uscita, json && righe_prima, &errore);
    righe_prima = righe_prima || s->fine > s->inizio;
  }
  if (riuscito)
    riuscito = copia(primo.file, primo.fine, primo.m.value(QStringLiteral("result_bytes")).toInteger(),
                     uscita, false, &errore);
  if (riuscito && !uscita.commit(&errore)) errore = QStringLiteral("cannot write %1: %2").arg(out, errore);
  if (errore.isEmpty()) return true;
  report_error(errore);
  return false;
}

// What the shards add up to for the whole run's table and standard error.
struct Somme {
  std::vector<double> totali;  // the table's columns, added in the rooms' order as the whole run adds them
  std::size_t concluse = 0, fermate = 0, con_ore_fermate = 0, righe = 0;
  std::size_t n_vapore = 0;     // rooms whose outdoor humidity was read as a vapour pressure
  std::vector<QString> vapore;  // the first ones
  std::vector<QString> elenco;  // the first stops
  bool tabella_scritta = true;
};

// Shard `s`'s table lines on standard output (while it takes them) and its counts into `somme`. False, said
// on standard error, when its manifest changed since it was read.
bool aggiungi_shard(const Shard& s, StandardOutputSink& so, Somme& somme) {
  QString errore;
  const std::optional<QByteArray> testo =
      read_input_file(s.manifesto, max_byte_manifesto, QString(), &errore);
  if (!testo || QCryptographicHash::hash(*testo, QCryptographicHash::Sha256) != s.impronta) {
    report_error(QStringLiteral("--merge: the manifest %1 changed while the merge ran; run it again")
                     .arg(s.manifesto));
    return false;
  }
  const QJsonArray righe_tabella = QJsonDocument::fromJson(*testo)
                                       .object()
                                       .value(QStringLiteral("table"))
                                       .toObject()
                                       .value(QStringLiteral("rows"))
                                       .toArray();
  std::string linee;
  for (const QJsonValue v : righe_tabella) {
    const QJsonArray r = v.toArray();
    linee += r[0].toString().toStdString();
    if (r.size() > 1) {
      for (std::size_t c = 0; c < somme.totali.size(); ++c)
        somme.totali[c] += r[static_cast<qsizetype>(c) + 1].toDouble();
    }
  }
  if (somme.tabella_scritta) somme.tabella_scritta = write_standard_output(so, "the table", linee);
  somme.righe += static_cast<std::size_t>(righe_tabella.size());
  somme.concluse += static_cast<std::size_t>(s.m.value(QStringLiteral("ended")).toInteger());
  somme.fermate += static_cast<std::size_t>(s.m.value(QStringLiteral("stopped")).toInteger());
  somme.con_ore_fermate +=
      static_cast<std::size_t>(s.m.value(QStringLiteral("with_stopped_hours")).toInteger());
  for (const QJsonValue f : s.m.value(QStringLiteral("first_stops")).toArray())
    if (somme.elenco.size() < max_fermate_elencate) somme.elenco.push_back(f.toString());
  somme.n_vapore += static_cast<std::size_t>(s.m.value(QStringLiteral("vapour_pressure_rooms")).toInteger());
  for (const QJsonValue v : s.m.value(QStringLiteral("first_vapour_pressure")).toArray())
    if (somme.vapore.size() < max_fermate_elencate) somme.vapore.push_back(v.toString());
  return true;
}

// The table's totals line, laid out as the shards' table (`tabella`, the first shard's).
std::string riga_totale(const QJsonObject& tabella, const Somme& somme) {
  const QJsonArray colonne = tabella.value(QStringLiteral("columns")).toArray();
  std::string totale;
  pad_right(totale, "totale",
            static_cast<std::size_t>(tabella.value(QStringLiteral("name_width")).toInteger()));
  totale += "  ";
  pad_right(totale, std::to_string(somme.concluse) + "/" + std::to_string(somme.righe), 6);
  for (std::size_t c = 0; c < somme.totali.size(); ++c) {
    const QJsonArray f = colonne[static_cast<qsizetype>(c)].toArray();
    totale += "  ";
    pad_left(totale, forma_fissa(somme.totali[c], static_cast<int>(f[0].toInteger())),
             static_cast<std::size_t>(f[1].toInteger()));
  }
  totale += '\n';
  return totale;
}

// The whole run's table on standard output: the header, every shard's lines, the totals. Nothing when a
// manifest changed meanwhile (said on standard error).
std::optional<Somme> scrivi_tabella_intera(const Shard& primo, const std::map<int, const Shard*>& per_k) {
  const QJsonObject tabella = primo.m.value(QStringLiteral("table")).toObject();
  Somme somme;
  somme.totali.assign(static_cast<std::size_t>(tabella.value(QStringLiteral("columns")).toArray().size()),
                      0.0);
  StandardOutputSink so;
  somme.tabella_scritta = write_standard_output(
      so, "the table", tabella.value(QStringLiteral("header")).toString().toStdString());
  for (const auto& [k, s] : per_k)
    if (!aggiungi_shard(*s, so, somme)) return std::nullopt;
  if (somme.tabella_scritta)
    somme.tabella_scritta = write_standard_output(so, "the table", riga_totale(tabella, somme));
  return somme;
}

}  // namespace

int merge_mode(const Argomenti& a) {
  std::vector<Shard> shard;
  if (!leggi_manifesti(a.shard_da_unire, shard)) return exit_usage;
  std::map<int, const Shard*> per_k;
  if (!uno_per_k(shard, per_k)) return exit_usage;
  const Shard& primo = *per_k.begin()->second;
  if (!shard_di_una_corsa(per_k, primo)) return exit_usage;
  QString out;
  bool json = false;
  if (!file_intero(a, shard, primo, out, json)) return exit_usage;

  int status = exit_ok;
  if (!out.isEmpty() && !scrivi_file_intero(out, primo, per_k, json)) status = exit_error;
  const std::optional<Somme> somme = scrivi_tabella_intera(primo, per_k);
  if (!somme) return exit_error;
  if (!somme->tabella_scritta) status = exit_error;

  // Standard error as the whole run's.
  const bool anni = primo.m.value(QStringLiteral("mode")).toString() == QLatin1String("rooms-years");
  riporta_fine_stanze({.anni = anni,
                       .stanze = somme->righe,
                       .n_vapore = somme->n_vapore,
                       .vapore = &somme->vapore,
                       .n_fermate = somme->fermate,
                       .fermate = &somme->elenco,
                       .fogli = primo.m.value(QStringLiteral("sheets")).toBool(),
                       .con_ore_fermate = somme->con_ore_fermate});
  if (somme->fermate > 0 || somme->con_ore_fermate > 0) status = exit_error;
  return status;
}

}  // namespace quorvex::cli
