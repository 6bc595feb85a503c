#include "files/rooms_csv.h"

#include <algorithm>
#include <string_view>
#include <thread>

#include "files/input_file.h"

namespace quorvex {

namespace {

// A rooms file of a whole building is a few MB; far larger is the wrong file, and a device that never ends
// must not be read forever.
constexpr qint64 max_byte = qint64{1} << 30;

// The delimiter the header uses first, outside quotes; "," when it uses none (a single column).
char delimitatore_di(std::string_view t) {
  bool tra_virgolette = false;
  for (char c : t) {
    if (c == '"') tra_virgolette = !tra_virgolette;
    if (tra_virgolette) continue;
    if (c == ',' || c == ';') return c;
    if (c == '\n' || c == '\r') break;
  }
  return ',';
}

QString a_riga(int riga) {
  return QStringLiteral("line %1").arg(riga);
}

std::string_view spoglia(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

namespace {

// Reads a CSV text row by row, reusing the cells of the row before.
class LettoreCsv {
 public:
  explicit LettoreCsv(const QByteArray& bytes)
      : t_(bytes.constData(), static_cast<std::size_t>(bytes.size())) {
    if (t_.starts_with("\xEF\xBB\xBF")) t_.remove_prefix(3);  // the byte-order mark some spreadsheets write
    d_ = delimitatore_di(t_);
  }
  // The rows of `t` from `inizio`, which starts line `linea`, to `fine`.
  LettoreCsv(std::string_view t, char d, std::size_t inizio, std::size_t fine, int linea)
      : t_(t.substr(0, fine)), d_(d), i_(inizio), linea_(linea) {}

  std::string_view testo() const { return t_; }
  char delimitatore() const { return d_; }
  std::size_t posizione() const { return i_; }
  int linea() const { return linea_; }

  // The lines of the text: about the rows it holds.
  std::size_t righe_circa() const {
    return static_cast<std::size_t>(std::count(t_.begin(), t_.end(), '\n')) + 1;
  }

  // The next row into `riga`: true when there was one; false at the end or on an error (then `error` is set).
  bool prossima(RigaCsv& riga, QString* error) {
    const std::size_t n = t_.size();
    // A line with nothing on it is no row.
    for (;;) {
      if (i_ < n && t_[i_] == '\n') {
        ++i_;
        ++linea_;
      } else if (i_ + 1 < n && t_[i_] == '\r' && t_[i_ + 1] == '\n') {
        i_ += 2;
        ++linea_;
      } else {
        break;
      }
    }
    if (i_ >= n) return false;
    riga.riga = linea_;
    std::size_t k = 0;
    for (;;) {
      if (k == riga.celle.size()) riga.celle.emplace_back();
      std::string& cella = riga.celle[k++];
      cella.clear();
      if (i_ < n && t_[i_] == '"') {
        const int inizio = linea_;
        ++i_;
        for (;;) {
          if (i_ >= n) {
            *error = QStringLiteral("%1: the quoted cell opened there is never closed").arg(a_riga(inizio));
            return false;
          }
          if (t_[i_] == '"') {
            if (i_ + 1 < n && t_[i_ + 1] == '"') {
              cella += '"';
              i_ += 2;
              continue;
            }
            ++i_;
            break;
          }
          if (t_[i_] == '\n') ++linea_;
          cella += t_[i_++];
        }
        if (i_ < n && t_[i_] != d_ && t_[i_] != '\n' && t_[i_] != '\r') {
          *error = QStringLiteral("%1: text after the closing quote of a cell").arg(a_riga(linea_));
          return false;
        }
      } else {
        std::size_t j = i_;
        while (j < n && t_[j] != d_ && t_[j] != '\n' && t_[j] != '"' &&
               !(t_[j] == '\r' && j + 1 < n && t_[j + 1] == '\n'))
          ++j;
        if (j < n && t_[j] == '"') {
          *error = QStringLiteral(
                       "%1: a quote inside a cell that does not start with one (quote the whole "
                       "cell and double the quote)")
                       .arg(a_riga(linea_));
          return false;
        }
        cella.assign(t_.substr(i_, j - i_));
        i_ = j;
      }
      if (i_ < n && t_[i_] == d_) {
        ++i_;
        continue;
      }
      // The end of the row: a line break or the end of the text.
      if (i_ < n && t_[i_] == '\r') ++i_;
      if (i_ < n && t_[i_] == '\n') {
        ++i_;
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
};

}  // namespace

std::optional<std::vector<RigaCsv>> csv_cells(const QByteArray& bytes, QString* error) {
  LettoreCsv lettore(bytes);
  std::vector<RigaCsv> righe;
  RigaCsv riga;
  error->clear();
  while (lettore.prossima(riga, error)) righe.push_back(riga);
  if (!error->isEmpty()) return std::nullopt;
  return righe;
}

namespace {

// Below this many rows one thread reads faster than several start.
constexpr std::size_t righe_per_thread = 2048;

// The rows after the header, read by several threads; nothing when the file is small or any row is not
// clean (a fault, another number of cells), which the caller then reads alone.
template <class DaRiga>
std::optional<std::vector<Stanza>> in_parallelo(const LettoreCsv& dopo_intestazione, std::size_t colonne,
                                                const DaRiga& stanza_da) {
  const std::string_view t = dopo_intestazione.testo();
  const std::size_t n = t.size();
  // Where the rows start: the first character of every line that is not empty, outside quotes.
  struct Inizio {
    std::size_t dove;
    int linea;
  };
  std::vector<Inizio> inizi;
  {
    bool virgolette = false;
    bool a_capo = true;
    int linea = dopo_intestazione.linea();
    for (std::size_t p = dopo_intestazione.posizione(); p < n; ++p) {
      const char c = t[p];
      if (a_capo && !virgolette) {
        if (c == '\n') {
          ++linea;
          continue;
        }
        if (c == '\r' && p + 1 < n && t[p + 1] == '\n') continue;
        inizi.push_back({p, linea});
        a_capo = false;
      }
      if (c == '"') {
        virgolette = !virgolette;
      } else if (c == '\n') {
        ++linea;
        a_capo = !virgolette;
      }
    }
  }
  const std::size_t righe = inizi.size();
  const std::size_t thread_n =
      std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), 8, righe / righe_per_thread});
  if (thread_n < 2) return std::nullopt;

  std::vector<Stanza> stanze(righe);
  std::vector<char> pulito(thread_n, 0);
  {
    std::vector<std::jthread> thread;
    for (std::size_t k = 0; k < thread_n; ++k) {
      thread.emplace_back([&, k] {
        const std::size_t da = righe * k / thread_n;
        const std::size_t a = righe * (k + 1) / thread_n;
        LettoreCsv lettore(t, dopo_intestazione.delimitatore(), inizi[da].dove, a < righe ? inizi[a].dove : n,
                           inizi[da].linea);
        RigaCsv riga;
        QString errore;
        for (std::size_t r = da; r < a; ++r) {
          if (!lettore.prossima(riga, &errore) || riga.celle.size() != colonne || riga.riga != inizi[r].linea)
            return;
          stanza_da(riga, r + 1, stanze[r]);
        }
        pulito[k] = 1;
      });
    }
  }
  if (std::find(pulito.begin(), pulito.end(), 0) != pulito.end()) return std::nullopt;
  return stanze;
}

}  // namespace

std::optional<std::vector<Stanza>> stanze_da_csv(const QByteArray& text, const Campi& predefiniti,
                                                 QString* error) {
  LettoreCsv lettore(text);
  RigaCsv intestazione;
  error->clear();
  if (!lettore.prossima(intestazione, error)) {
    if (!error->isEmpty()) return std::nullopt;
    *error =
        QStringLiteral("no header row (the first row names the columns: nome, occupanti, t-esterna, ...)");
    return std::nullopt;
  }
  // What each column fills: -1 the name, -2 the design file, 0 ... 6 a field.
  constexpr int col_nome = -1;
  constexpr int col_design = -2;
  std::vector<int> ruolo;
  std::array<bool, 7> presente{};
  bool ha_nome = false;
  bool ha_design = false;
  for (const std::string& c : intestazione.celle) {
    const std::string_view nome = spoglia(c);
    int r = -100;
    if (nome == "nome") {
      r = col_nome;
    } else if (nome == "design") {
      r = col_design;
    } else {
      for (std::size_t k = 0; k < campi_descritti.size(); ++k)
        if (nome == campi_descritti[k].opzione) r = static_cast<int>(k);
    }
    const QString detto = QString::fromUtf8(nome.data(), static_cast<qsizetype>(nome.size()));
    if (r == -100) {
      QString colonne = QStringLiteral("nome");
      for (const DescrizioneCampo& campo : campi_descritti)
        colonne += QStringLiteral(", ") + QLatin1String(campo.opzione);
      *error = QStringLiteral("%1: unknown column \"%2\" (the columns are %3 and design)")
                   .arg(a_riga(intestazione.riga), detto, colonne);
      return std::nullopt;
    }
    bool& gia = r == col_nome ? ha_nome : r == col_design ? ha_design : presente[static_cast<std::size_t>(r)];
    if (gia) {
      *error = QStringLiteral("%1: the column \"%2\" appears twice").arg(a_riga(intestazione.riga), detto);
      return std::nullopt;
    }
    gia = true;
    ruolo.push_back(r);
  }

  // The rows of a large file are read by several threads at once, each into its own slice of the rooms.
  // Any trouble sends the whole file through the one reader below, which finds the first fault in file
  // order and words it, so the outcome is the same either way.
  const auto stanza_da = [&](const RigaCsv& riga, std::size_t k, Stanza& s) {
    s.campi = predefiniti;
    s.riga = riga.riga;
    s.nome = std::to_string(k);
    for (std::size_t c = 0; c < ruolo.size(); ++c) {
      const std::string& cella = riga.celle[c];
      if (ruolo[c] == col_nome) {
        s.nome = cella;
      } else if (ruolo[c] == col_design) {
        s.design = cella;
      } else {
        s.campi.*(campi_descritti[static_cast<std::size_t>(ruolo[c])].membro) = cella;
      }
    }
  };
  if (std::optional<std::vector<Stanza>> svelte = in_parallelo(lettore, ruolo.size(), stanza_da))
    return svelte;

  std::vector<Stanza> stanze;
  stanze.reserve(lettore.righe_circa());
  RigaCsv riga;
  for (std::size_t k = 1; lettore.prossima(riga, error); ++k) {
    if (riga.celle.size() != ruolo.size()) {
      *error = QStringLiteral("%1: %2 cells, but the header names %3 columns")
                   .arg(a_riga(riga.riga))
                   .arg(riga.celle.size())
                   .arg(ruolo.size());
      return std::nullopt;
    }
    Stanza s;
    stanza_da(riga, k, s);
    stanze.push_back(std::move(s));
  }
  if (!error->isEmpty()) return std::nullopt;
  return stanze;
}

std::optional<std::vector<Stanza>> leggi_stanze(const QString& file, const Campi& predefiniti,
                                                QString* error) {
  const std::optional<QByteArray> text =
      read_input_file(file, max_byte, QStringLiteral("larger than 1 GiB"), error);
  if (!text) return std::nullopt;
  QString motivo;
  std::optional<std::vector<Stanza>> stanze = stanze_da_csv(*text, predefiniti, &motivo);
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
  for (const DescrizioneCampo& c : campi_descritti) {
    intestazione += ',';
    intestazione += c.opzione;
    riga += ',';
    riga += csv_cell(stanza.campi.*c.membro);
  }
  if (stanza.design) {
    intestazione += ",design";
    riga += ',';
    riga += csv_cell(*stanza.design);
  }
  return QByteArray::fromStdString(intestazione + "\r\n" + riga + "\r\n");
}

}  // namespace quorvex
