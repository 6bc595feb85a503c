// One reader, row by row, for every use of the grammar: the rooms, the window's one-room files and the cells
// of any CSV text. A file of a million rooms reads in a few tenths of a second on one thread, so the rows are
// read in file order by one reader and its first fault is the one reported. The reader takes a block of the
// text at a time, so that a file's rooms can go through a run without the file or its rooms in memory.
#include "files/rooms_csv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "files/csv_cell.h"
#include "files/input_file.h"
#include "files/text_file.h"

namespace quorvex {

namespace {

// A rooms file of a whole building is a few MB; far larger is the wrong file, and a device that never ends
// must not be read forever.
constexpr qint64 max_byte = qint64{1} << 30;

QString a_riga(int riga) {
  return QStringLiteral("line %1").arg(riga);
}

QString memoria_esaurita() {
  return QStringLiteral("not enough memory to read the file");
}

std::string_view spoglia(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Whether `a` and `b` are the same but for the case of ASCII letters (the column names are ASCII).
bool uguali_senza_maiuscole(std::string_view a, std::string_view b) {
  const auto minuscola = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (minuscola(a[i]) != minuscola(b[i])) return false;
  }
  return true;
}

// The length of the line end at `i`: 2 for CR LF, 1 for a lone LF or CR, 0 for none.
std::size_t fine_linea(std::string_view t, std::size_t i) {
  if (i >= t.size()) return 0;
  if (t[i] == '\n') return 1;
  if (t[i] != '\r') return 0;
  return i + 1 < t.size() && t[i + 1] == '\n' ? 2 : 1;
}

// The line ends in t[da, a), counted as fine_linea counts them.
int linee_in(std::string_view t, std::size_t da, std::size_t a) {
  int n = 0;
  for (std::size_t p = da; p < a; ++p)
    n += t[p] == '\n' || (t[p] == '\r' && (p + 1 >= t.size() || t[p + 1] != '\n'));
  return n;
}

// Where a reader's bytes come from: a regular file, read from the disk again at each pass, or bytes in
// memory (a pipe or a device, read whole first; a text the window or a test gives).
class Fonte {
 public:
  explicit Fonte(QByteArray bytes) : memoria_(std::move(bytes)) {}
  explicit Fonte(int fd) : fd_(fd) {}
  Fonte(const Fonte&) = delete;
  Fonte& operator=(const Fonte&) = delete;
  ~Fonte() {
    if (fd_ >= 0) ::close(fd_);
  }

  // Up to `n` bytes from `da` into `dest`: how many (0 at the end), or -1 with errno set.
  qint64 leggi(qint64 da, char* dest, qint64 n) const {
    if (fd_ < 0) {
      const qint64 k = std::clamp<qint64>(memoria_.size() - da, 0, n);
      std::memcpy(dest, memoria_.constData() + da, static_cast<std::size_t>(k));
      return k;
    }
    for (;;) {
      const ssize_t k = ::pread(fd_, dest, static_cast<std::size_t>(n), static_cast<off_t>(da));
      if (k >= 0 || errno != EINTR) return k;
    }
  }

  // Whether the file is the one it was when opened: the same length and time of the last change.
  bool invariato() const {
    if (fd_ < 0) return true;
    struct stat ora;
    return ::fstat(fd_, &ora) == 0 && ora.st_size == st_.st_size &&
           ora.st_mtim.tv_sec == st_.st_mtim.tv_sec && ora.st_mtim.tv_nsec == st_.st_mtim.tv_nsec;
  }
  bool segna_stato() { return fd_ < 0 || ::fstat(fd_, &st_) == 0; }
  // The bytes from `da` to the end, when they are in memory: a reader takes them where they are.
  std::optional<std::string_view> in_memoria(qint64 da) const {
    if (fd_ >= 0) return std::nullopt;
    const qint64 k = std::clamp<qint64>(da, 0, memoria_.size());
    return std::string_view(memoria_.constData() + k, static_cast<std::size_t>(memoria_.size() - k));
  }

 private:
  QByteArray memoria_;
  int fd_ = -1;
  struct stat st_ {};
};

// Reads a CSV text row by row from a source, a block at a time, reusing the cells of the row before. The
// bytes after the byte-order mark are the text; when they are not UTF-8 (`windows_1252`), each cell is
// converted, the grammar's own characters being ASCII in either encoding. A row is read from its start
// again when the block ends within it, and the block doubles as long as the row outgrows it. Bytes in memory
// that fit one block are read where they are, without a copy.
class LettoreCsv {
 public:
  LettoreCsv(const Fonte& fonte, qint64 inizio, bool windows_1252, std::size_t blocco)
      : fonte_(fonte), letti_(inizio), w1252_(windows_1252), blocco_(std::max<std::size_t>(blocco, 1)) {
    if (const std::optional<std::string_view> tutto = fonte_.in_memoria(inizio);
        tutto && tutto->size() <= blocco_) {
      t_ = *tutto;
      eof_ = true;
    }
  }

  // The delimiter, once the first row was read.
  char delimitatore() const { return d_ ? d_ : ','; }
  // Whether the row last read was nothing but delimiters (every cell empty and unquoted).
  bool solo_delimitatori() const { return solo_delimitatori_; }

  // The next row into `riga`: true when there was one; false at the end or on an error (then `error` is set).
  bool prossima(RigaCsv& riga, QString* error) {
    for (;;) {
      switch (analizza(riga, error)) {
        case Esito::riga:
          if (w1252_) {
            for (std::string& c : riga.celle) {
              if (std::any_of(c.begin(), c.end(),
                              [](char b) { return static_cast<unsigned char>(b) >= 0x80; }))
                c = windows_1252_to_utf8(c);
            }
          }
          return true;
        case Esito::fine:
        case Esito::errore:  // `error` is set
          return false;
        case Esito::manca:
          if (!riempi(error)) return false;
          break;
      }
    }
  }

 private:
  enum class Esito { riga, fine, errore, manca };

  // One row from i_: `manca` when the block ends before the row can be told complete, and then nothing
  // but the blank lines before it is consumed.
  Esito analizza(RigaCsv& riga, QString* error) {
    const std::string_view t = t_;
    const std::size_t n = t.size();
    // A line with nothing on it is no row.
    for (;;) {
      if (i_ >= n) return eof_ ? Esito::fine : Esito::manca;
      if (t[i_] == '\n') {
        ++i_;
      } else if (t[i_] == '\r') {
        if (i_ + 1 >= n && !eof_) return Esito::manca;
        i_ += i_ + 1 < n && t[i_ + 1] == '\n' ? 2 : 1;
      } else {
        break;
      }
      ++linea_;
    }
    if (!d_) {
      // The delimiter that the first line with any character uses first, outside quotes; "," when it uses
      // none (a single column).
      bool tra_virgolette = false;
      std::size_t p = i_;
      for (; p < n; ++p) {
        const char c = t[p];
        if (c == '"') {
          tra_virgolette = !tra_virgolette;
        } else if (!tra_virgolette && (c == ',' || c == ';' || c == '\n' || c == '\r')) {
          break;
        }
      }
      if (p == n && !eof_) return Esito::manca;
      d_ = p < n && (t[p] == ',' || t[p] == ';') ? t[p] : ',';
      for (const char c : {d_, '\n', '\r', '"'}) fine_cella_[static_cast<unsigned char>(c)] = true;
    }
    std::size_t i = i_;
    int linea = linea_;
    riga.riga = linea;
    solo_delimitatori_ = true;
    std::size_t k = 0;
    for (;;) {
      if (i >= n && !eof_) return Esito::manca;
      if (k == riga.celle.size()) riga.celle.emplace_back();
      std::string& cella = riga.celle[k++];
      cella.clear();
      if (i < n && t[i] == '"') {
        solo_delimitatori_ = false;
        const int inizio = linea;
        ++i;
        for (;;) {
          const std::size_t q = t.find('"', i);
          if (q == std::string_view::npos) {
            if (!eof_) return Esito::manca;
            *error = QStringLiteral("%1: the quoted cell opened there is never closed").arg(a_riga(inizio));
            return Esito::errore;
          }
          if (q + 1 >= n && !eof_) return Esito::manca;
          linea += linee_in(t, i, q);
          cella.append(t.substr(i, q - i));
          i = q + 1;
          if (i < n && t[i] == '"') {
            cella += '"';
            ++i;
            continue;
          }
          break;
        }
        if (i < n && t[i] != d_ && t[i] != '\n' && t[i] != '\r') {
          *error = QStringLiteral("%1: text after the closing quote of a cell").arg(a_riga(linea));
          return Esito::errore;
        }
      } else {
        std::size_t j = i;
        while (j < n && !fine_cella_[static_cast<unsigned char>(t[j])]) ++j;
        if (j == n && !eof_) return Esito::manca;
        if (j < n && t[j] == '"') {
          *error = QStringLiteral(
                       "%1: a quote inside a cell that does not start with one (quote the whole "
                       "cell and double the quote)")
                       .arg(a_riga(linea));
          return Esito::errore;
        }
        if (j > i) solo_delimitatori_ = false;
        cella.assign(t.substr(i, j - i));
        i = j;
      }
      if (i < n && t[i] == d_) {
        ++i;
        continue;
      }
      // The end of the row: a line end or the end of the text.
      if (i < n && t[i] == '\r' && i + 1 >= n && !eof_) return Esito::manca;
      if (const std::size_t e = fine_linea(t, i)) {
        i += e;
        ++linea;
      }
      break;
    }
    riga.celle.resize(k);
    i_ = i;
    linea_ = linea;
    return Esito::riga;
  }

  // Drops the bytes already read and appends the next block, at least as many bytes as the row so far.
  bool riempi(QString* error) {
    buf_.erase(0, i_);
    i_ = 0;
    const std::size_t vecchi = buf_.size();
    const std::size_t voluti = std::max(blocco_, vecchi);
    buf_.resize(vecchi + voluti);
    const qint64 n = fonte_.leggi(letti_, buf_.data() + vecchi, static_cast<qint64>(voluti));
    if (n < 0) {
      *error = qt_error_string(errno);
      buf_.resize(vecchi);
      t_ = buf_;
      return false;
    }
    buf_.resize(vecchi + static_cast<std::size_t>(n));
    t_ = buf_;
    letti_ += n;
    eof_ = n == 0;
    return true;
  }

  const Fonte& fonte_;
  qint64 letti_;
  bool w1252_;
  std::size_t blocco_;
  std::string buf_;
  std::string_view t_;  // the bytes being read: buf_, or the source's own
  std::size_t i_ = 0;
  bool eof_ = false;
  int linea_ = 1;
  char d_ = 0;                          // not known before the first row
  std::array<bool, 256> fine_cella_{};  // the bytes that end a cell without quotes: d_, a line end, a quote
  bool solo_delimitatori_ = true;
};

// Whether `t`, which holds a comma and no point, reads as a number with "," as grouping under the point, as
// the field conversion's locale-aware stage takes it: spaces, a sign, 1 to 3 digits, groups of a comma and
// 3 digits, an exponent, spaces ("1,000", "-12,345e3").
bool raggruppato_col_punto(std::string_view t) {
  std::size_t i = 0;
  const auto cifra = [&](std::size_t p) { return p < t.size() && t[p] >= '0' && t[p] <= '9'; };
  const auto cifre = [&] {
    const std::size_t da = i;
    while (cifra(i)) ++i;
    return i - da;
  };
  const auto spazi = [&] {
    while (i < t.size() && t[i] == ' ') ++i;
  };
  spazi();
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  const std::size_t prime = cifre();
  if (prime < 1 || prime > 3) return false;
  bool gruppi = false;
  while (i < t.size() && t[i] == ',' && cifra(i + 1)) {
    ++i;
    if (cifre() != 3) return false;
    gruppi = true;
  }
  if (!gruppi) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (cifre() == 0) return false;
  }
  spazi();
  return i == t.size();
}

// What each column fills: a field (0 ... 6), the name, the design file or the solar apertures.
constexpr int col_nome = -1;
constexpr int col_design = -2;
constexpr int col_aperture = -3;
// The mass's columns: col_massa - k for colonne_massa[k].
constexpr int col_massa = -10;
constexpr bool di_massa(int r) {
  return r <= col_massa && r > col_massa - static_cast<int>(colonne_massa.size());
}
constexpr std::size_t indice_massa(int r) {
  return static_cast<std::size_t>(col_massa - r);
}

// The roles of the header's columns, up to its last non-empty cell; nothing and `error` for an unknown or
// repeated name.
std::optional<std::vector<int>> colonne_di(const RigaCsv& intestazione, QString* error) {
  std::size_t nominate = intestazione.celle.size();
  while (nominate > 0 && spoglia(intestazione.celle[nominate - 1]).empty()) --nominate;
  std::vector<int> ruolo;
  std::array<bool, 7> presente{};
  bool ha_nome = false;
  bool ha_design = false;
  bool ha_aperture = false;
  std::array<bool, colonne_massa.size()> ha_massa{};
  for (std::size_t c = 0; c < nominate; ++c) {
    const std::string_view nome = spoglia(intestazione.celle[c]);
    int r = -100;
    if (uguali_senza_maiuscole(nome, "nome")) {
      r = col_nome;
    } else if (uguali_senza_maiuscole(nome, "design")) {
      r = col_design;
    } else if (uguali_senza_maiuscole(nome, "aperture")) {
      r = col_aperture;
    } else {
      for (std::size_t k = 0; k < colonne_massa.size(); ++k)
        if (uguali_senza_maiuscole(nome, colonne_massa[k])) r = col_massa - static_cast<int>(k);
      for (std::size_t k = 0; k < campi_descritti.size(); ++k)
        if (uguali_senza_maiuscole(nome, campi_descritti[k].opzione)) r = static_cast<int>(k);
    }
    if (r == -100) {
      QString colonne = QStringLiteral("nome");
      for (const DescrizioneCampo& campo : campi_descritti)
        colonne += QStringLiteral(", ") + QLatin1String(campo.opzione);
      colonne += QStringLiteral(", design, aperture");
      for (std::size_t k = 0; k + 1 < colonne_massa.size(); ++k)
        colonne += QStringLiteral(", ") + QLatin1String(colonne_massa[k]);
      *error = QStringLiteral("%1: unknown column \"%2\" (the columns are %3 and %4)")
                   .arg(a_riga(intestazione.riga), escape_controls(nome), colonne,
                        QLatin1String(colonne_massa.back()));
      return std::nullopt;
    }
    bool& gia = r == col_nome       ? ha_nome
                : r == col_design   ? ha_design
                : r == col_aperture ? ha_aperture
                : di_massa(r)       ? ha_massa[indice_massa(r)]
                                    : presente[static_cast<std::size_t>(r)];
    if (gia) {
      *error = QStringLiteral("%1: the column \"%2\" appears twice")
                   .arg(a_riga(intestazione.riga), escape_controls(nome));
      return std::nullopt;
    }
    gia = true;
    ruolo.push_back(r);
  }
  return ruolo;
}

// The problem with a field cell's marks when it is read as a number, or an empty text.
QString problema_dei_segni(std::string_view cella, char delimitatore) {
  const bool virgola = cella.find(',') != std::string_view::npos;
  if (!virgola) return {};
  if (cella.find('.') != std::string_view::npos)
    return QStringLiteral(
        "holds both a comma and a point: write the number with one decimal mark and no thousands grouping");
  if (delimitatore == ',' && raggruppato_col_punto(cella))
    return QStringLiteral(
        "could be a number with thousands grouping or with a decimal comma, which a comma-separated file "
        "cannot tell apart: write it without grouping, or with the decimal point");
  return {};
}

// The refusal of a CSV file's encoding, with the spreadsheets' name for UTF-8.
QString rifiuto_csv(const QString& rifiuto) {
  return rifiuto + QStringLiteral(" (\"CSV UTF-8\" in a spreadsheet)");
}

constexpr std::string_view segno_utf8 = "\xEF\xBB\xBF";

// Where the text starts (after a UTF-8 byte-order mark) and whether it is read as Windows-1252, the whole
// source read once; a UTF-16 or UTF-32 source sets `error`.
struct Codifica {
  qint64 inizio = 0;
  bool windows_1252 = false;
};
std::optional<Codifica> codifica_di(const Fonte& fonte, std::size_t blocco, QString* error) {
  std::string b(4, '\0');
  qint64 letti = 0;
  // The first bytes, as many as the marks need.
  std::size_t inizio = 0;
  while (inizio < 4) {
    const qint64 n = fonte.leggi(letti, b.data() + inizio, static_cast<qint64>(4 - inizio));
    if (n < 0) {
      *error = qt_error_string(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    inizio += static_cast<std::size_t>(n);
    letti += n;
  }
  const std::string_view primi(b.data(), inizio);
  if (const QString rifiuto = encoding_refusal(primi); !rifiuto.isEmpty()) {
    *error = rifiuto_csv(rifiuto);
    return std::nullopt;
  }
  Codifica c;
  c.inizio = primi.starts_with(segno_utf8) ? 3 : 0;
  Utf8Check utf8;
  if (const std::optional<std::string_view> tutto = fonte.in_memoria(c.inizio)) {
    utf8.add(*tutto);
    c.windows_1252 = !utf8.valid();
    return c;
  }
  utf8.add(primi.substr(static_cast<std::size_t>(c.inizio)));
  b.resize(std::max<std::size_t>(blocco, 4));
  for (;;) {
    const qint64 n = fonte.leggi(letti, b.data(), static_cast<qint64>(b.size()));
    if (n < 0) {
      *error = qt_error_string(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    letti += n;
    utf8.add(std::string_view(b.data(), static_cast<std::size_t>(n)));
    // Once a byte is not UTF-8 the whole text is Windows-1252; the rest need not be read.
    if (utf8.broken()) break;
  }
  c.windows_1252 = !utf8.valid();
  return c;
}

}  // namespace

struct RoomsFile::Stato {
  std::shared_ptr<const Fonte> fonte;  // shared by the readers of one file, each reading where it is
  QString prefisso;                    // "file: " in the errors of a file
  Campi predefiniti;
  CelleCampi celle = CelleCampi::numeri;
  std::size_t blocco = 0;
  Codifica codifica;
  std::optional<LettoreCsv> lettore;
  std::vector<int> ruolo;
  RigaCsv riga;
  std::size_t stanze = 0;  // the rooms of this pass so far
  char delimitatore = ',';
  bool ha_design = false;
  bool ha_nome = false;
  bool ha_aperture = false;
  std::array<bool, 7> ha_campo{};  // the fields that have a column
  QString guasto;                  // why a pass that started again found no header

  // From the start of the text, through the header; false and `error` (without the prefix) for a fault.
  bool da_capo(QString* error) {
    lettore.emplace(*fonte, codifica.inizio, codifica.windows_1252, blocco);
    stanze = 0;
    // The header is the first row that is not just delimiters.
    bool intestazione = lettore->prossima(riga, error);
    while (intestazione && lettore->solo_delimitatori()) intestazione = lettore->prossima(riga, error);
    if (!intestazione) {
      if (error->isEmpty())
        *error = QStringLiteral(
            "no header row (the first row names the columns: nome, occupanti, t-esterna, ...)");
      return false;
    }
    std::optional<std::vector<int>> r = colonne_di(riga, error);
    if (!r) return false;
    ruolo = std::move(*r);
    delimitatore = lettore->delimitatore();
    ha_design = std::find(ruolo.begin(), ruolo.end(), col_design) != ruolo.end();
    ha_nome = std::find(ruolo.begin(), ruolo.end(), col_nome) != ruolo.end();
    ha_aperture = std::find(ruolo.begin(), ruolo.end(), col_aperture) != ruolo.end();
    for (std::size_t k = 0; k < ha_campo.size(); ++k)
      ha_campo[k] = std::find(ruolo.begin(), ruolo.end(), static_cast<int>(k)) != ruolo.end();
    return true;
  }

  static std::unique_ptr<Stato> crea(std::unique_ptr<Fonte> fonte, const Campi& predefiniti, CelleCampi celle,
                                     std::size_t blocco, QString* error) {
    auto s = std::make_unique<Stato>();
    s->fonte = std::move(fonte);
    s->predefiniti = predefiniti;
    s->celle = celle;
    s->blocco = std::max<std::size_t>(blocco, 1);
    std::optional<Codifica> c = codifica_di(*s->fonte, s->blocco, error);
    if (!c) return nullptr;
    s->codifica = *c;
    if (!s->da_capo(error)) return nullptr;
    return s;
  }

  bool prossima(Stanza& s, QString* error) {
    const std::size_t colonne = ruolo.size();
    for (;;) {
      if (!lettore->prossima(riga, error)) return false;
      if (!lettore->solo_delimitatori()) break;
    }
    // Cells after the named columns must be empty: a spreadsheet writes them for a column without a name.
    std::size_t piene = riga.celle.size();
    while (piene > colonne && riga.celle[piene - 1].empty()) --piene;
    if (piene != colonne) {
      *error = QStringLiteral("%1: %2 cells, but the header names %3 columns")
                   .arg(a_riga(riga.riga))
                   .arg(piene)
                   .arg(colonne);
      return false;
    }
    // Every member of the room is set, each once: from its cell, else as a room without that column has it
    // (the room that the caller's `s` held before is overwritten, its strings' room reused).
    s.riga = riga.riga;
    ++stanze;
    if (!ha_nome) s.nome = std::to_string(stanze);
    if (!ha_design) s.design.reset();
    if (!ha_aperture) s.campi.aperture = predefiniti.aperture;
    for (std::string& m : s.campi.massa) m.clear();
    for (std::size_t k = 0; k < ha_campo.size(); ++k) {
      if (ha_campo[k]) continue;
      s.campi.*(campi_descritti[k].membro) = predefiniti.*(campi_descritti[k].membro);
      s.decimali[k] = Decimale::predefinito;
    }
    for (std::size_t c = 0; c < colonne; ++c) {
      std::string& cella = riga.celle[c];
      const int r = ruolo[c];
      if (r == col_nome) {
        s.nome = cella;
      } else if (r == col_design) {
        s.design = cella;
      } else if (r == col_aperture) {
        s.campi.aperture = cella;
      } else if (di_massa(r)) {
        s.campi.massa[indice_massa(r)] = cella;
      } else {
        const auto k = static_cast<std::size_t>(r);
        // A field's cell is a few bytes: a loop of its own is quicker than a call to search it.
        const bool virgola = std::any_of(cella.begin(), cella.end(), [](char b) { return b == ','; });
        s.decimali[k] = virgola ? Decimale::virgola : Decimale::punto;
        s.campi.*(campi_descritti[k].membro) = cella;
      }
    }
    if (celle == CelleCampi::testi) return true;
    for (std::size_t c = 0; c < colonne; ++c) {
      const int r = ruolo[c];
      // Only a cell with a comma can have a problem with its marks.
      if (r < 0 || s.decimali[static_cast<std::size_t>(r)] != Decimale::virgola) continue;
      const std::string& cella = s.campi.*(campi_descritti[static_cast<std::size_t>(r)].membro);
      const QString problema = problema_dei_segni(cella, delimitatore);
      if (problema.isEmpty()) continue;
      *error = QStringLiteral("%1, room \"%2\", column %3: \"%4\" %5")
                   .arg(a_riga(s.riga), escape_controls(s.nome),
                        QLatin1String(campi_descritti[static_cast<std::size_t>(r)].opzione),
                        escape_controls(cella), problema);
      return false;
    }
    return true;
  }
};

RoomsFile::RoomsFile(std::unique_ptr<Stato> s) : s_(std::move(s)) {}
RoomsFile::~RoomsFile() = default;

std::unique_ptr<RoomsFile> RoomsFile::of_bytes(QByteArray bytes, const Campi& predefiniti, QString* error,
                                               CelleCampi celle, std::size_t blocco) {
  error->clear();
  try {
    std::unique_ptr<Stato> s =
        Stato::crea(std::make_unique<Fonte>(std::move(bytes)), predefiniti, celle, blocco, error);
    if (!s) return nullptr;
    return std::unique_ptr<RoomsFile>(new RoomsFile(std::move(s)));
  } catch (const std::bad_alloc&) {
    *error = memoria_esaurita();
    return nullptr;
  }
}

std::unique_ptr<RoomsFile> RoomsFile::open(const QString& file, const Campi& predefiniti, QString* error,
                                           CelleCampi celle) {
  error->clear();
  const auto con_nome = [&](const QString& motivo) {
    *error = QStringLiteral("%1: %2").arg(file, motivo);
    return nullptr;
  };
  try {
    QFile f;
    if (QString motivo; !open_input_file(f, file, &motivo)) return con_nome(motivo);
    struct stat st;
    std::unique_ptr<Fonte> fonte;
    const bool stato = ::fstat(f.handle(), &st) == 0;
    // A device holds no rooms: /dev/zero would be read to the bound, 1 GiB, before it was refused.
    if (stato && S_ISCHR(st.st_mode)) return con_nome(QStringLiteral("a device, not a rooms file"));
    if (stato && S_ISREG(st.st_mode)) {
      if (st.st_size > max_byte) return con_nome(QStringLiteral("larger than 1 GiB"));
      const int fd = ::fcntl(f.handle(), F_DUPFD_CLOEXEC, 0);
      if (fd < 0) return con_nome(qt_error_string(errno));
      fonte = std::make_unique<Fonte>(fd);
      if (!fonte->segna_stato()) return con_nome(qt_error_string(errno));
    } else {
      f.close();
      QString motivo;
      std::optional<QByteArray> bytes =
          read_input_file(file, max_byte, QStringLiteral("larger than 1 GiB"), &motivo);
      if (!bytes) {
        *error = motivo;
        return nullptr;
      }
      fonte = std::make_unique<Fonte>(std::move(*bytes));
    }
    QString motivo;
    std::unique_ptr<Stato> s =
        Stato::crea(std::move(fonte), predefiniti, celle, std::size_t{1} << 16, &motivo);
    if (!s) return con_nome(motivo);
    s->prefisso = file + QStringLiteral(": ");
    return std::unique_ptr<RoomsFile>(new RoomsFile(std::move(s)));
  } catch (const std::bad_alloc&) {
    return con_nome(memoria_esaurita());
  }
}

bool RoomsFile::next(Stanza& stanza, QString* error) {
  error->clear();
  if (!s_->guasto.isEmpty()) {
    *error = s_->prefisso + s_->guasto;
    return false;
  }
  try {
    if (s_->prossima(stanza, error)) return true;
  } catch (const std::bad_alloc&) {
    *error = memoria_esaurita();
  }
  if (!error->isEmpty()) *error = s_->prefisso + *error;
  return false;
}

std::unique_ptr<RoomsFile> RoomsFile::another_reader(QString* error) const {
  error->clear();
  try {
    auto s = std::make_unique<Stato>();
    s->fonte = s_->fonte;
    s->prefisso = s_->prefisso;
    s->predefiniti = s_->predefiniti;
    s->celle = s_->celle;
    s->blocco = s_->blocco;
    s->codifica = s_->codifica;
    if (!s->da_capo(error)) {
      if (error->isEmpty()) *error = QStringLiteral("no header row");
      *error = s_->prefisso + *error;
      return nullptr;
    }
    return std::unique_ptr<RoomsFile>(new RoomsFile(std::move(s)));
  } catch (const std::bad_alloc&) {
    *error = memoria_esaurita();
    return nullptr;
  }
}

void RoomsFile::rewind() {
  // The header was read without a fault once; a file that now has another has changed, and each next()
  // says so.
  s_->guasto.clear();
  if (!s_->da_capo(&s_->guasto) && s_->guasto.isEmpty()) s_->guasto = QStringLiteral("no header row");
}

bool RoomsFile::unchanged() const {
  return s_->fonte->invariato();
}

char RoomsFile::delimiter() const {
  return s_->delimitatore;
}

bool RoomsFile::has_mass_columns() const {
  return std::any_of(s_->ruolo.begin(), s_->ruolo.end(), di_massa);
}

bool RoomsFile::has_design_column() const {
  return s_->ha_design;
}

Separators Stanza::separatori_campo(std::size_t campo, const Separators& predefiniti) const {
  switch (decimali[campo]) {
    case Decimale::virgola:
      return Separators{",", "."};
    case Decimale::punto:
      return Separators{".", ","};
    case Decimale::predefinito:
      break;
  }
  return predefiniti;
}

std::optional<std::vector<RigaCsv>> csv_cells(const QByteArray& bytes, QString* error) {
  error->clear();
  try {
    const Fonte fonte(bytes);
    const std::optional<Codifica> c = codifica_di(fonte, static_cast<std::size_t>(bytes.size()), error);
    if (!c) return std::nullopt;
    LettoreCsv lettore(fonte, c->inizio, c->windows_1252, static_cast<std::size_t>(bytes.size()));
    std::vector<RigaCsv> righe;
    RigaCsv riga;
    while (lettore.prossima(riga, error)) righe.push_back(riga);
    if (!error->isEmpty()) return std::nullopt;
    return righe;
  } catch (const std::bad_alloc&) {
    *error = memoria_esaurita();
    return std::nullopt;
  }
}

namespace {

// `stima`: about as many rooms as the text holds, when known, so that the rooms are not moved as they grow;
// a hint only, which the memory may refuse, and the room it reserved beyond the rooms is given back.
std::optional<std::vector<Stanza>> tutte(std::unique_ptr<RoomsFile> f, QString* error, char* delimitatore,
                                         std::size_t stima = 0) {
  if (!f) return std::nullopt;
  if (delimitatore) *delimitatore = f->delimiter();
  std::vector<Stanza> stanze;
  try {
    stanze.reserve(stima);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  try {
    Stanza s;
    while (f->next(s, error)) stanze.push_back(std::move(s));
  } catch (const std::bad_alloc&) {
    *error = memoria_esaurita();
  }
  if (!error->isEmpty()) return std::nullopt;
  if (stanze.capacity() / 2 > stanze.size()) stanze.shrink_to_fit();
  return stanze;
}

}  // namespace

std::optional<std::vector<Stanza>> stanze_da_csv(const QByteArray& text, const Campi& predefiniti,
                                                 QString* error, CelleCampi celle, char* delimitatore) {
  // Every row but the last ends a line, with LF or (in old Mac files) a lone CR; a row of rooms is rarely
  // shorter than 16 bytes, and a file of blank lines must not reserve a room for each.
  const auto linee = [&](char fine) {
    return static_cast<std::size_t>(std::count(text.cbegin(), text.cend(), fine));
  };
  std::size_t righe = linee('\n');
  if (righe == 0) righe = linee('\r');
  const std::size_t stima = std::min(righe + 1, static_cast<std::size_t>(text.size()) / 16 + 1);
  return tutte(RoomsFile::of_bytes(text, predefiniti, error, celle, static_cast<std::size_t>(text.size())),
               error, delimitatore, stima);
}

std::optional<std::vector<Stanza>> leggi_stanze(const QString& file, const Campi& predefiniti, QString* error,
                                                CelleCampi celle, char* delimitatore) {
  return tutte(RoomsFile::open(file, predefiniti, error, celle), error, delimitatore);
}

QByteArray stanza_in_csv(const Stanza& stanza) {
  std::string intestazione = "nome";
  std::string riga = csv_cell(stanza.nome);
  bool vuota = stanza.nome.empty() && (!stanza.design || stanza.design->empty());
  for (const DescrizioneCampo& c : campi_descritti) {
    intestazione += ',';
    intestazione += c.opzione;
    riga += ',';
    riga += csv_cell(stanza.campi.*c.membro);
    vuota = vuota && (stanza.campi.*c.membro).empty();
  }
  if (stanza.design) {
    intestazione += ",design";
    riga += ',';
    riga += csv_cell(*stanza.design);
  }
  if (!stanza.campi.aperture.empty()) {
    intestazione += ",aperture";
    riga += ',';
    riga += csv_cell(stanza.campi.aperture);
    vuota = false;
  }
  // The mass's columns only for a room that has a text of its mass, so that a room without one is saved as
  // before.
  if (std::any_of(stanza.campi.massa.begin(), stanza.campi.massa.end(),
                  [](const std::string& t) { return !t.empty(); })) {
    for (std::size_t k = 0; k < colonne_massa.size(); ++k) {
      intestazione += ',';
      intestazione += colonne_massa[k];
      riga += ',';
      riga += csv_cell(stanza.campi.massa[k]);
    }
    vuota = false;
  }
  if (vuota) riga.insert(0, "\"\"");
  return QByteArray::fromStdString(intestazione + "\r\n" + riga + "\r\n");
}

}  // namespace quorvex
