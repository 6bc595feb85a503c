// The rooms reader on arbitrary bytes, held to an independent reading of the same grammar.
//
// Input: the bytes of a rooms file.
//
// Invariants:
// - the text decoding gives valid UTF-8: the bytes themselves (without a UTF-8 byte-order mark) when they are
//   UTF-8, else one character per byte; a UTF-16 or UTF-32 byte-order mark is refused;
// - csv_cells gives exactly the rows, cells and lines of a character-by-character reading of the grammar
//   written here (LF, CR LF and a lone CR end a line outside quotes, RFC 4180 quoting), or fails at the line
//   where that reading fails;
// - the rooms read as texts (the window's reading) are the rows of that reading after the header, without
//   rows of nothing but delimiters, each cell under its column (names in any case), the absent fields from
//   the defaults, the decimal mark of each field's cell; or both readings refuse the file at the same line;
// - read as numbers (quorvex-calc's reading) the rooms are the same, unless a field cell holds both a comma
//   and a point, or, in a "," file, a comma that the field conversion with the point reads as grouping;
//   then the first such cell is refused, naming its line and column;
// - no message holds a control character: a file's text in it is escaped;
// - a room saved as a one-room file (the window's "Salva dati...") opens again with the same name, fields
//   and design cell.
// The time bound is libFuzzer's -timeout.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/report/calc_error.h"
#include "core/report/conversions.h"
#include "files/rooms_csv.h"
#include "files/text_file.h"
#include "fuzz_invariants.h"

namespace {

using namespace quorvex;
using quorvex::fuzz::require;

struct CellaAttesa {
  std::string testo;
  bool virgolette = false;
};
struct RigaAttesa {
  int linea = 0;
  std::vector<CellaAttesa> celle;
  bool solo_delimitatori() const {
    for (const CellaAttesa& c : celle)
      if (c.virgolette || !c.testo.empty()) return false;
    return true;
  }
};
struct LetturaAttesa {
  char delimitatore = ',';
  std::vector<RigaAttesa> righe;
  int linea_errore = 0;  // the line of the first fault, 0 for none
};

bool fine_di_linea(char c) {
  return c == '\n' || c == '\r';
}

// The grammar one character at a time.
LetturaAttesa leggi_a_mano(std::string_view t) {
  LetturaAttesa l;
  std::size_t p = 0;
  const auto a_capo = [&](int& linea) {
    if (t[p] == '\r' && p + 1 < t.size() && t[p + 1] == '\n') ++p;
    ++p;
    ++linea;
  };
  {
    std::size_t q = 0;
    while (q < t.size() && fine_di_linea(t[q])) ++q;
    bool dentro = false;
    for (; q < t.size(); ++q) {
      if (t[q] == '"') dentro = !dentro;
      if (dentro) continue;
      if (t[q] == ',' || t[q] == ';') {
        l.delimitatore = t[q];
        break;
      }
      if (fine_di_linea(t[q])) break;
    }
  }
  const char d = l.delimitatore;
  int linea = 1;
  for (;;) {
    while (p < t.size() && fine_di_linea(t[p])) a_capo(linea);
    if (p >= t.size()) return l;
    RigaAttesa r;
    r.linea = linea;
    for (;;) {
      CellaAttesa c;
      if (p < t.size() && t[p] == '"') {
        c.virgolette = true;
        const int aperta = linea;
        ++p;
        for (;;) {
          if (p >= t.size()) {
            l.linea_errore = aperta;
            return l;
          }
          if (t[p] == '"') {
            if (p + 1 < t.size() && t[p + 1] == '"') {
              c.testo += '"';
              p += 2;
              continue;
            }
            ++p;
            break;
          }
          if (t[p] == '\n' || (t[p] == '\r' && (p + 1 >= t.size() || t[p + 1] != '\n'))) ++linea;
          c.testo += t[p++];
        }
        if (p < t.size() && t[p] != d && !fine_di_linea(t[p])) {
          l.linea_errore = linea;
          return l;
        }
      } else {
        while (p < t.size() && t[p] != d && !fine_di_linea(t[p]) && t[p] != '"') c.testo += t[p++];
        if (p < t.size() && t[p] == '"') {
          l.linea_errore = linea;
          return l;
        }
      }
      r.celle.push_back(std::move(c));
      if (p < t.size() && t[p] == d) {
        ++p;
        continue;
      }
      if (p < t.size()) a_capo(linea);
      break;
    }
    l.righe.push_back(std::move(r));
  }
}

std::string minuscole_senza_spazi(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// The rooms of the reading by hand, as texts; `linea_errore` (or -1 for "no header row") when the file is
// refused.
struct StanzeAttese {
  std::vector<Stanza> stanze;
  std::vector<int> ruolo;  // of each column: a field 0 ... 6, -1 the name, -2 the design file
  int linea_errore = 0;
};
StanzeAttese stanze_a_mano(const LetturaAttesa& l, const Campi& predefiniti) {
  StanzeAttese a;
  std::size_t i = 0;
  while (i < l.righe.size() && l.righe[i].solo_delimitatori()) ++i;
  if (i == l.righe.size()) {
    a.linea_errore = -1;
    return a;
  }
  const RigaAttesa& testata = l.righe[i];
  std::size_t colonne = testata.celle.size();
  while (colonne > 0 && minuscole_senza_spazi(testata.celle[colonne - 1].testo).empty()) --colonne;
  std::vector<int>& ruolo = a.ruolo;
  for (std::size_t c = 0; c < colonne; ++c) {
    const std::string nome = minuscole_senza_spazi(testata.celle[c].testo);
    int r = -100;
    if (nome == "nome") r = -1;
    if (nome == "design") r = -2;
    for (std::size_t k = 0; k < campi_descritti.size(); ++k)
      if (nome == campi_descritti[k].opzione) r = static_cast<int>(k);
    for (const int gia : ruolo)
      if (gia == r) r = -100;
    if (r == -100) {
      a.linea_errore = testata.linea;
      return a;
    }
    ruolo.push_back(r);
  }
  for (++i; i < l.righe.size(); ++i) {
    const RigaAttesa& r = l.righe[i];
    if (r.solo_delimitatori()) continue;
    for (std::size_t c = colonne; c < r.celle.size(); ++c) {
      if (!r.celle[c].testo.empty()) {
        a.linea_errore = r.linea;
        return a;
      }
    }
    if (r.celle.size() < colonne) {
      a.linea_errore = r.linea;
      return a;
    }
    Stanza s;
    s.campi = predefiniti;
    s.riga = r.linea;
    s.nome = std::to_string(a.stanze.size() + 1);
    for (std::size_t c = 0; c < colonne; ++c) {
      const std::string& testo = r.celle[c].testo;
      if (ruolo[c] == -1) {
        s.nome = testo;
      } else if (ruolo[c] == -2) {
        s.design = testo;
      } else {
        const auto k = static_cast<std::size_t>(ruolo[c]);
        s.campi.*campi_descritti[k].membro = testo;
        s.decimali[k] = testo.find(',') == std::string::npos ? Decimale::punto : Decimale::virgola;
      }
    }
    a.stanze.push_back(std::move(s));
  }
  return a;
}

// The line a message names first ("line N..."), -1 for "no header row", 0 for neither.
int linea_del_messaggio(const std::string& m) {
  if (m.starts_with("no header row")) return -1;
  if (!m.starts_with("line ")) return 0;
  return std::atoi(m.c_str() + 5);
}

bool stesse_stanze(const std::vector<Stanza>& a, const std::vector<Stanza>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].nome != b[i].nome || a[i].design != b[i].design || a[i].riga != b[i].riga ||
        a[i].decimali != b[i].decimali)
      return false;
    for (const DescrizioneCampo& c : campi_descritti)
      if (a[i].campi.*c.membro != b[i].campi.*c.membro) return false;
  }
  return true;
}

// The first field cell that the numbers' reading refuses, by the field conversion itself: a comma and a
// point, or in a "," file a comma that the point's reading takes as grouping (it gives a value, or
// overflows, instead of "Could not convert").
struct CellaRifiutata {
  int linea = 0;
  const char* colonna = nullptr;
};
std::optional<CellaRifiutata> prima_rifiutata(const std::vector<Stanza>& stanze,
                                              const std::vector<int>& ruolo, char delimitatore) {
  for (const Stanza& s : stanze) {
    for (const int r : ruolo) {
      if (r < 0) continue;
      const auto k = static_cast<std::size_t>(r);
      if (s.decimali[k] != Decimale::virgola) continue;
      const std::string& testo = s.campi.*campi_descritti[k].membro;
      bool rifiutata = testo.find('.') != std::string::npos;
      if (!rifiutata && delimitatore == ',') {
        try {
          converti_reale(testo, Separators{".", ","});
          rifiutata = true;
        } catch (const CalcError& e) {
          rifiutata = std::string_view(e.what()) != fuzz::kNoDouble;
        }
      }
      if (rifiutata) return CellaRifiutata{s.riga, campi_descritti[k].opzione};
    }
  }
  return std::nullopt;
}

}  // namespace

// Every room the block reader gives over `bytes`, read `blocco` bytes at a time, and how it ended: the
// refusal of the header, or the fault that stopped the rows ("" at the end).
struct LetturaABlocchi {
  bool aperto = false;
  std::vector<Stanza> stanze;
  std::string fine;
};
LetturaABlocchi a_blocchi(const QByteArray& bytes, CelleCampi celle, std::size_t blocco) {
  LetturaABlocchi l;
  QString errore;
  const Campi predefiniti{"p1", "p2", "p3", "p4", "p5", "p6", "p7"};
  const auto f = RoomsFile::of_bytes(bytes, predefiniti, &errore, celle, blocco);
  l.aperto = f != nullptr;
  if (f) {
    Stanza s;
    while (f->next(s, &errore)) l.stanze.push_back(s);
  }
  l.fine = errore.toStdString();
  return l;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  // The file is read a block at a time: any block size gives the same rooms and the same end as one block
  // that holds the whole file.
  for (const CelleCampi celle : {CelleCampi::testi, CelleCampi::numeri}) {
    const LetturaABlocchi intera = a_blocchi(bytes, celle, std::size_t{1} << 20);
    const std::size_t blocco = size == 0 ? 1 : 1 + data[0] % 17;
    const LetturaABlocchi piccola = a_blocchi(bytes, celle, blocco);
    require(piccola.aperto == intera.aperto && piccola.fine == intera.fine,
            "a small block ends the reading elsewhere", piccola.fine + " vs " + intera.fine);
    require(stesse_stanze(piccola.stanze, intera.stanze), "a small block reads other rooms",
            std::to_string(blocco));
  }

  // The decoding.
  QString motivo;
  const std::optional<QByteArray> testo = utf8_text(bytes, &motivo);
  const bool segno_utf16_32 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ||
                              bytes.startsWith(QByteArrayView("\0\0\xFE\xFF", 4));
  require(testo.has_value() != segno_utf16_32, "a UTF-16 or UTF-32 mark is not told apart",
          motivo.toStdString());
  if (!testo) {
    require(fuzz::no_control_characters(motivo.toStdString()), "the refusal holds a control character",
            motivo.toStdString());
    return 0;
  }
  const QByteArray senza_segno = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
  require(testo->isValidUtf8(), "the decoded text is not UTF-8");
  require(senza_segno.isValidUtf8() ? *testo == senza_segno
                                    : QString::fromUtf8(*testo).size() == senza_segno.size(),
          "the text is not the bytes' UTF-8 or their Windows-1252 reading");

  // The cells.
  const std::string_view t(testo->constData(), static_cast<std::size_t>(testo->size()));
  const LetturaAttesa attesa = leggi_a_mano(t);
  QString errore;
  const auto celle = csv_cells(bytes, &errore);
  require(fuzz::no_control_characters(errore.toStdString()), "a message holds a control character",
          errore.toStdString());
  require(celle.has_value() == (attesa.linea_errore == 0), "the cells read where the grammar fails, or not",
          errore.toStdString());
  if (!celle) {
    require(linea_del_messaggio(errore.toStdString()) == attesa.linea_errore, "the fault is at another line",
            errore.toStdString());
    return 0;
  }
  require(celle->size() == attesa.righe.size(), "another number of rows");
  for (std::size_t i = 0; i < celle->size(); ++i) {
    const RigaCsv& r = (*celle)[i];
    const RigaAttesa& a = attesa.righe[i];
    require(r.riga == a.linea && r.celle.size() == a.celle.size(), "a row at another line or of other cells",
            std::to_string(r.riga) + " vs " + std::to_string(a.linea));
    for (std::size_t c = 0; c < r.celle.size(); ++c)
      require(r.celle[c] == a.celle[c].testo, "another cell", r.celle[c]);
  }

  // The rooms as texts, and as numbers.
  const Campi predefiniti{"p1", "p2", "p3", "p4", "p5", "p6", "p7"};
  const StanzeAttese stanze_attese = stanze_a_mano(attesa, predefiniti);
  const auto testi = stanze_da_csv(bytes, predefiniti, &errore, CelleCampi::testi);
  require(fuzz::no_control_characters(errore.toStdString()), "a message holds a control character",
          errore.toStdString());
  require(testi.has_value() == (stanze_attese.linea_errore == 0),
          "the rooms read where they should not, or not", errore.toStdString());
  if (!testi) {
    require(linea_del_messaggio(errore.toStdString()) == stanze_attese.linea_errore,
            "the rooms' fault is at another line", errore.toStdString());
    return 0;
  }
  require(stesse_stanze(*testi, stanze_attese.stanze), "other rooms than the grammar gives");

  const auto numeri = stanze_da_csv(bytes, predefiniti, &errore, CelleCampi::numeri);
  require(fuzz::no_control_characters(errore.toStdString()), "a message holds a control character",
          errore.toStdString());
  const std::optional<CellaRifiutata> rifiutata =
      prima_rifiutata(*testi, stanze_attese.ruolo, attesa.delimitatore);
  require(numeri.has_value() != rifiutata.has_value(),
          "a cell's marks refused or taken against the conversion", errore.toStdString());
  if (rifiutata) {
    const std::string m = errore.toStdString();
    require(linea_del_messaggio(m) == rifiutata->linea &&
                m.find(std::string(", column ") + rifiutata->colonna + ": ") != std::string::npos,
            "the refusal names another cell", m);
  } else {
    require(stesse_stanze(*numeri, *testi), "numbers and texts read other rooms");
  }

  // A few rooms saved as the window saves them, and opened again.
  for (std::size_t i = 0; i < testi->size() && i < 8; ++i) {
    const Stanza& s = (*testi)[i];
    const auto letta = stanze_da_csv(stanza_in_csv(s), Campi{}, &errore, CelleCampi::testi);
    require(letta && letta->size() == 1, "a saved room does not open again as one room",
            errore.toStdString());
    const Stanza& r = letta->front();
    require(r.nome == s.nome && r.design == s.design, "a saved room opens with another name or design",
            s.nome);
    for (const DescrizioneCampo& c : campi_descritti)
      require(r.campi.*c.membro == s.campi.*c.membro, "a saved room opens with another field",
              s.campi.*c.membro);
  }
  return 0;
}
