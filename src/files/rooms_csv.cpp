// One reader, row by row, for every use of the grammar: the rooms, the window's one-room files and the cells
// of any CSV text. A file of a million rooms reads in a few tenths of a second on one thread, so the rows are
// read in file order by one reader and its first fault is the one reported.
#include "files/rooms_csv.h"

#include <new>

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

// About how many rows a text holds: its lines with any character. A line break inside a quoted cell or a row
// of nothing but delimiters counts too, so this may be more, never less (but for the header).
std::size_t linee_non_vuote(std::string_view t) {
  const auto fine = [](char c) { return c == '\n' || c == '\r'; };
  std::size_t n = !t.empty() && !fine(t[0]);
  // Each step on its own, so that the loop runs over many bytes at once.
  for (std::size_t p = 1; p < t.size(); ++p) n += fine(t[p - 1]) && !fine(t[p]);
  return n;
}

// The delimiter that the first line with any character uses first, outside quotes; "," when it uses none
// (a single column).
char delimitatore_di(std::string_view t) {
  std::size_t i = 0;
  while (const std::size_t n = fine_linea(t, i)) i += n;
  bool tra_virgolette = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '"') {
      tra_virgolette = !tra_virgolette;
    } else if (!tra_virgolette && (c == ',' || c == ';')) {
      return c;
    } else if (!tra_virgolette && (c == '\n' || c == '\r')) {
      break;
    }
  }
  return ',';
}

// Reads a CSV text (UTF-8, no byte-order mark) row by row, reusing the cells of the row before.
class LettoreCsv {
 public:
  explicit LettoreCsv(std::string_view t) : t_(t), d_(delimitatore_di(t)) {}

  char delimitatore() const { return d_; }
  // Whether the row last read was nothing but delimiters (every cell empty and unquoted).
  bool solo_delimitatori() const { return solo_delimitatori_; }

  // The next row into `riga`: true when there was one; false at the end or on an error (then `error` is set).
  bool prossima(RigaCsv& riga, QString* error) {
    const std::size_t n = t_.size();
    // A line with nothing on it is no row.
    while (const std::size_t e = fine_linea(t_, i_)) {
      i_ += e;
      ++linea_;
    }
    if (i_ >= n) return false;
    riga.riga = linea_;
    solo_delimitatori_ = true;
    std::size_t k = 0;
    for (;;) {
      if (k == riga.celle.size()) riga.celle.emplace_back();
      std::string& cella = riga.celle[k++];
      cella.clear();
      if (i_ < n && t_[i_] == '"') {
        solo_delimitatori_ = false;
        const int inizio = linea_;
        ++i_;
        for (;;) {
          const std::size_t q = t_.find('"', i_);
          if (q == std::string_view::npos) {
            *error = QStringLiteral("%1: the quoted cell opened there is never closed").arg(a_riga(inizio));
            return false;
          }
          linea_ += linee_in(t_, i_, q);
          cella.append(t_.substr(i_, q - i_));
          i_ = q + 1;
          if (i_ < n && t_[i_] == '"') {
            cella += '"';
            ++i_;
            continue;
          }
          break;
        }
        if (i_ < n && t_[i_] != d_ && t_[i_] != '\n' && t_[i_] != '\r') {
          *error = QStringLiteral("%1: text after the closing quote of a cell").arg(a_riga(linea_));
          return false;
        }
      } else {
        std::size_t j = i_;
        while (j < n && t_[j] != d_ && t_[j] != '\n' && t_[j] != '\r' && t_[j] != '"') ++j;
        if (j < n && t_[j] == '"') {
          *error = QStringLiteral(
                       "%1: a quote inside a cell that does not start with one (quote the whole "
                       "cell and double the quote)")
                       .arg(a_riga(linea_));
          return false;
        }
        if (j > i_) solo_delimitatori_ = false;
        cella.assign(t_.substr(i_, j - i_));
        i_ = j;
      }
      if (i_ < n && t_[i_] == d_) {
        ++i_;
        continue;
      }
      // The end of the row: a line end or the end of the text.
      if (const std::size_t e = fine_linea(t_, i_)) {
        i_ += e;
        ++linea_;
      }
      break;
    }
    riga.celle.resize(k);
    return true;
  }

 private:
  std::string_view t_;
  char d_ = ',';
  std::size_t i_ = 0;
  int linea_ = 1;
  bool solo_delimitatori_ = true;
};

std::string_view vista(const QByteArray& a) {
  return {a.constData(), static_cast<std::size_t>(a.size())};
}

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
      for (std::size_t k = 0; k < campi_descritti.size(); ++k)
        if (uguali_senza_maiuscole(nome, campi_descritti[k].opzione)) r = static_cast<int>(k);
    }
    if (r == -100) {
      QString colonne = QStringLiteral("nome");
      for (const DescrizioneCampo& campo : campi_descritti)
        colonne += QStringLiteral(", ") + QLatin1String(campo.opzione);
      *error = QStringLiteral("%1: unknown column \"%2\" (the columns are %3, design and aperture)")
                   .arg(a_riga(intestazione.riga), escape_controls(nome), colonne);
      return std::nullopt;
    }
    bool& gia = r == col_nome       ? ha_nome
                : r == col_design   ? ha_design
                : r == col_aperture ? ha_aperture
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

std::optional<std::vector<Stanza>> leggi_righe(std::string_view testo, const Campi& predefiniti,
                                               CelleCampi celle, QString* error, char* delimitatore) {
  LettoreCsv lettore(testo);
  if (delimitatore) *delimitatore = lettore.delimitatore();
  RigaCsv riga;
  // The header is the first row that is not just delimiters.
  bool intestazione = lettore.prossima(riga, error);
  while (intestazione && lettore.solo_delimitatori()) intestazione = lettore.prossima(riga, error);
  if (!intestazione) {
    if (error->isEmpty())
      *error =
          QStringLiteral("no header row (the first row names the columns: nome, occupanti, t-esterna, ...)");
    return std::nullopt;
  }
  const std::optional<std::vector<int>> ruolo = colonne_di(riga, error);
  if (!ruolo) return std::nullopt;
  const std::size_t colonne = ruolo->size();

  std::vector<Stanza> stanze;
  // Room for the rows, so that the rooms are not moved as they come; lines that hold nothing (a file of
  // blank lines) reserve nothing. The memory is only touched as rows fill it, and when there is not that
  // much to reserve the rooms grow as they are read.
  try {
    stanze.reserve(linee_non_vuote(testo));
  } catch (const std::bad_alloc&) {
  }
  while (lettore.prossima(riga, error)) {
    if (lettore.solo_delimitatori()) continue;
    // Cells after the named columns must be empty: a spreadsheet writes them for a column without a name.
    std::size_t piene = riga.celle.size();
    while (piene > colonne && riga.celle[piene - 1].empty()) --piene;
    if (piene != colonne) {
      *error = QStringLiteral("%1: %2 cells, but the header names %3 columns")
                   .arg(a_riga(riga.riga))
                   .arg(piene)
                   .arg(colonne);
      return std::nullopt;
    }
    Stanza& s = stanze.emplace_back();
    s.campi = predefiniti;
    s.riga = riga.riga;
    s.nome = std::to_string(stanze.size());
    for (std::size_t c = 0; c < colonne; ++c) {
      std::string& cella = riga.celle[c];
      const int r = (*ruolo)[c];
      if (r == col_nome) {
        s.nome = cella;
      } else if (r == col_design) {
        s.design = cella;
      } else if (r == col_aperture) {
        s.campi.aperture = cella;
      } else {
        const auto k = static_cast<std::size_t>(r);
        s.decimali[k] = cella.find(',') == std::string::npos ? Decimale::punto : Decimale::virgola;
        s.campi.*(campi_descritti[k].membro) = cella;
      }
    }
    if (celle == CelleCampi::testi) continue;
    for (std::size_t c = 0; c < colonne; ++c) {
      const int r = (*ruolo)[c];
      if (r < 0) continue;
      const std::string& cella = s.campi.*(campi_descritti[static_cast<std::size_t>(r)].membro);
      const QString problema = problema_dei_segni(cella, lettore.delimitatore());
      if (problema.isEmpty()) continue;
      *error = QStringLiteral("%1, room \"%2\", column %3: \"%4\" %5")
                   .arg(a_riga(s.riga), escape_controls(s.nome),
                        QLatin1String(campi_descritti[static_cast<std::size_t>(r)].opzione),
                        escape_controls(cella), problema);
      return std::nullopt;
    }
  }
  if (!error->isEmpty()) return std::nullopt;
  return stanze;
}

// The text of a CSV file's bytes (utf8_text), with the spreadsheets' name for UTF-8 in the refusal.
std::optional<QByteArray> testo_csv(const QByteArray& bytes, QString* error) {
  std::optional<QByteArray> testo = utf8_text(bytes, error);
  if (!testo) *error += QStringLiteral(" (\"CSV UTF-8\" in a spreadsheet)");
  return testo;
}

}  // namespace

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
    const std::optional<QByteArray> testo = testo_csv(bytes, error);
    if (!testo) return std::nullopt;
    LettoreCsv lettore(vista(*testo));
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

std::optional<std::vector<Stanza>> stanze_da_csv(const QByteArray& text, const Campi& predefiniti,
                                                 QString* error, CelleCampi celle, char* delimitatore) {
  error->clear();
  try {
    const std::optional<QByteArray> testo = testo_csv(text, error);
    if (!testo) return std::nullopt;
    return leggi_righe(vista(*testo), predefiniti, celle, error, delimitatore);
  } catch (const std::bad_alloc&) {
    *error = memoria_esaurita();
    return std::nullopt;
  }
}

std::optional<std::vector<Stanza>> leggi_stanze(const QString& file, const Campi& predefiniti, QString* error,
                                                CelleCampi celle, char* delimitatore) {
  std::optional<QByteArray> text;
  try {
    text = read_input_file(file, max_byte, QStringLiteral("larger than 1 GiB"), error);
  } catch (const std::bad_alloc&) {
    *error = QStringLiteral("%1: %2").arg(file, memoria_esaurita());
    return std::nullopt;
  }
  if (!text) return std::nullopt;
  QString motivo;
  std::optional<std::vector<Stanza>> stanze = stanze_da_csv(*text, predefiniti, &motivo, celle, delimitatore);
  if (!stanze) *error = QStringLiteral("%1: %2").arg(file, motivo);
  return stanze;
}

std::string csv_cell(std::string_view testo, char delimitatore) {
  const bool virgolette =
      testo.find_first_of(std::string{delimitatore, '"', '\n', '\r'}) != std::string::npos ||
      (!testo.empty() &&
       (testo.front() == ' ' || testo.back() == ' ' || testo.front() == '\t' || testo.back() == '\t'));
  if (!virgolette) return std::string(testo);
  std::string s = "\"";
  for (char c : testo) {
    if (c == '"') s += '"';
    s += c;
  }
  s += '"';
  return s;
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
  if (vuota) riga.insert(0, "\"\"");
  return QByteArray::fromStdString(intestazione + "\r\n" + riga + "\r\n");
}

}  // namespace quorvex
