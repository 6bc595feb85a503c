// The weather file reader on arbitrary bytes.
//
// A weather file needs 8760 records, far more than the few kB an input holds, so an input has two forms:
// - the bytes as they are, a weather file's text: whatever the header and the first records hold, it is
//   refused (at the latest for ending before 31 December), which holds every refusal to its message;
// - "YEAR\n" and then a year described in short, which the target writes out whole so that small inputs reach
//   the accepting path: the header lines up to a line "%%" ("%%L" for a year with 29 February), then one
//   record line in which "{m}", "{d}" and "{h}" stand for each hour's month, day and hour, then any lines
//   "<k>:<text>" that put <text> (with the same stand-ins) in place of the k-th record, from 0 and modulo the
//   hours; other lines are not used. Lines keep their bytes (a CR before the line feed makes CR LF line ends)
//   and the year is written with "\n" after each line. A record line is cut at 512 bytes, so that a year
//   stays below 5 MB.
//
// Invariants:
// - a refusal has a message that starts with the file's name, holds no control character and no line or
//   paragraph separator (one line) and at most 400 characters (the file's text in it is cut), and a line it
//   names exists in the text;
// - an accepted year has 8760 or 8784 hours, day by day from 1 January (29 February exactly when 8784),
//   hours 1 ... 24 in order, giorno_anno rising by 1 a day from 1, giorno_settimana rising by 1 a day modulo
//   7 from a weekday of 0 ... 6; every number finite, the dry bulb below its missing-value code 99.9, ur in
//   [0, 100], irradiation in [0, 9999); the station within its ranges and its texts valid UTF-8;
// - in the described form, every accepted record has 35 fields or 32, and an accepted year holds what each
//   written record says, read independently: its fields split at the commas and read by strtod (this
//   program sets no locale, so the C library reads C decimals), humidity above 100 cut to 100, irradiation at
//   or above 9999 or below 0 as 0, and above the day's extraterrestrial irradiance as 0 too; exactly the
//   hours with such an irradiation are marked missing, and exactly those above the sun's as impossible.
// The time bound is libFuzzer's -timeout.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/year/sole.h"
#include "files/weather.h"
#include "fuzz_invariants.h"

namespace {

using namespace quorvex;
using quorvex::fuzz::require;

constexpr std::string_view marca = "YEAR\n";
constexpr std::size_t max_riga = 512;
const QString nome = QStringLiteral("w.epw");

// The lines of `s`, split at "\n" (a final line feed ends the last line).
std::vector<std::string_view> righe_di(std::string_view s) {
  std::vector<std::string_view> righe;
  while (!s.empty()) {
    const std::size_t a_capo = s.find('\n');
    righe.push_back(s.substr(0, a_capo));
    if (a_capo == std::string_view::npos) break;
    s.remove_prefix(a_capo + 1);
  }
  return righe;
}

int giorni_del_mese(int m, bool bisestile) {
  static constexpr int giorni[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && bisestile ? 29 : giorni[m - 1];
}

// A record line cut at its stand-ins: each part is a text and the letter of the stand-in after it ('m', 'd',
// 'h'; 0 after the last text).
using Parti = std::vector<std::pair<std::string_view, char>>;

Parti parti_di(std::string_view modello) {
  modello = modello.substr(0, max_riga);
  Parti parti;
  std::size_t inizio = 0;
  for (std::size_t i = 0; i + 2 < modello.size(); ++i) {
    const char c = modello[i + 1];
    if (modello[i] == '{' && modello[i + 2] == '}' && (c == 'm' || c == 'd' || c == 'h')) {
      parti.emplace_back(modello.substr(inizio, i - inizio), c);
      inizio = i + 3;
      i += 2;
    }
  }
  parti.emplace_back(modello.substr(inizio), '\0');
  return parti;
}

// The whole year a described input stands for, or nothing when it has no "%%" line.
std::optional<std::string> scrivi_anno(std::string_view descrizione) {
  const std::vector<std::string_view> righe = righe_di(descrizione);
  std::size_t k = 0;
  std::string testo;
  for (; k < righe.size() && righe[k] != "%%" && righe[k] != "%%L"; ++k) {
    testo.append(righe[k]);
    testo += '\n';
  }
  if (k == righe.size()) return std::nullopt;
  const bool bisestile = righe[k] == "%%L";
  const std::size_t ore = bisestile ? 8784 : 8760;
  const Parti modello = parti_di(k + 1 < righe.size() ? righe[k + 1] : std::string_view{});
  std::vector<Parti> altri;                         // the records put in place of some hours'
  std::vector<const Parti*> record(ore, &modello);  // each hour's
  altri.reserve(righe.size());                      // so that the pointers to them stay valid
  for (std::size_t r = k + 2; r < righe.size(); ++r) {
    const std::string_view riga = righe[r];
    std::size_t n = 0;
    const auto [p, ec] = std::from_chars(riga.data(), riga.data() + riga.size(), n);
    if (ec != std::errc{} || p == riga.data() + riga.size() || *p != ':') continue;
    altri.push_back(parti_di(riga.substr(static_cast<std::size_t>(p - riga.data()) + 1)));
    record[n % ore] = &altri.back();
  }
  testo.reserve(testo.size() +
                ore * (std::min(righe.size() > k + 1 ? righe[k + 1].size() : 0, max_riga) + 8));
  std::size_t o = 0;
  for (int m = 1; m <= 12; ++m) {
    for (int g = 1; g <= giorni_del_mese(m, bisestile); ++g) {
      for (int h = 1; h <= 24; ++h, ++o) {
        for (const auto& [parte, c] : *record[o]) {
          testo.append(parte);
          if (c == '\0') continue;
          char cifre[4];
          const auto fine = std::to_chars(cifre, cifre + sizeof cifre, c == 'm' ? m : c == 'd' ? g : h).ptr;
          testo.append(cifre, fine);
        }
        testo += '\n';
      }
    }
  }
  return testo;
}

void verifica_rifiuto(const QString& errore, std::string_view testo) {
  const std::string e = errore.toStdString();
  require(errore.startsWith(nome + QStringLiteral(": ")), "a refusal names the file first", e);
  require(errore.size() <= 400, "a refusal is one short line", e);
  for (const QChar c : errore) {
    const QChar::Category k = c.category();
    require(k != QChar::Other_Control && k != QChar::Separator_Line && k != QChar::Separator_Paragraph,
            "a refusal holds no control character and no line separator", e);
  }
  const QString riga = QStringLiteral("line ");
  if (!errore.mid(nome.size() + 2).startsWith(riga)) return;
  long n = 0;
  const std::string dopo = errore.mid(nome.size() + 2 + riga.size()).toStdString();
  const auto [p, ec] = std::from_chars(dopo.data(), dopo.data() + dopo.size(), n);
  require(ec == std::errc{} && p != dopo.data() + dopo.size() && *p == ':', "a line number before a colon",
          e);
  const std::vector<std::string_view> righe = righe_di(testo);
  require(n >= 1 && static_cast<std::size_t>(n) <= righe.size(), "the line named is one of the text's", e);
}

bool utf8(const std::string& s) {
  return QByteArrayView(s.data(), static_cast<qsizetype>(s.size())).isValidUtf8();
}

void verifica_anno(const AnnoMeteo& anno) {
  const Stazione& s = anno.stazione;
  require(utf8(s.citta) && utf8(s.regione) && utf8(s.paese) && utf8(s.fonte) && utf8(s.wmo),
          "the station's texts are UTF-8");
  require(std::fabs(s.latitudine) <= 90 && std::fabs(s.longitudine) <= 180 && s.fuso >= -12 && s.fuso <= 14 &&
              std::isfinite(s.altitudine),
          "the station within its ranges");
  if (anno.progetto) {
    require(std::isfinite(anno.progetto->t_inv_996) && std::isfinite(anno.progetto->t_est_04) &&
                std::isfinite(anno.progetto->t_bu_04),
            "finite design conditions");
  }
  const std::size_t n = anno.ore.size();
  require(n == 8760 || n == 8784, "8760 or 8784 hours", std::to_string(n));
  const bool bisestile = n == 8784;
  const int primo = anno.ore.front().giorno_settimana;
  require(primo >= 0 && primo <= 6, "a weekday of 0 ... 6", std::to_string(primo));
  std::size_t k = 0;
  int giorno_anno = 1;
  for (int m = 1; m <= 12; ++m) {
    for (int g = 1; g <= giorni_del_mese(m, bisestile); ++g, ++giorno_anno) {
      for (int h = 1; h <= 24; ++h, ++k) {
        const OraMeteo& o = anno.ore[k];
        const std::string dove = std::to_string(k);
        require(o.mese == m && o.giorno == g && o.ora == h, "the hours day by day from 1 January", dove);
        require(o.giorno_anno == giorno_anno, "giorno_anno rises by 1 a day", dove);
        require(o.giorno_settimana == (primo + giorno_anno - 1) % 7, "giorno_settimana cycles", dove);
        require(std::isfinite(o.t_bs) && o.t_bs < 99.9, "a dry bulb that is not missing", dove);
        require(o.ur >= 0 && o.ur <= 100, "ur in [0, 100]", dove);
        for (const double v : {o.ghi, o.dni, o.dhi})
          require(v >= 0 && v < 9999, "irradiation in [0, 9999)", dove);
      }
    }
  }
}

// The described year read independently, record by record: an accepted year's hours are the lines after the
// 8 header lines.
void verifica_valori(const AnnoMeteo& anno, std::string_view testo) {
  const std::vector<std::string_view> righe = righe_di(testo);
  for (std::size_t k = 0; k < anno.ore.size(); ++k) {
    std::string_view r = righe[8 + k];
    const std::string scritto(r);
    if (r.ends_with('\r')) r.remove_suffix(1);
    std::vector<std::string_view> campi;
    campi.reserve(16);
    for (std::size_t i = 0; campi.size() < 16;) {
      const std::size_t virgola = r.find(',', i);
      campi.push_back(r.substr(i, virgola == std::string_view::npos ? std::string_view::npos : virgola - i));
      if (virgola == std::string_view::npos) break;
      i = virgola + 1;
    }
    require(campi.size() == 16, "an accepted record has the 16 fields read", scritto);
    const auto virgole = std::count(r.begin(), r.end(), ',');
    require(virgole == 34 || virgole == 31, "an accepted record has 35 fields, or 32", scritto);
    const auto valore = [&](std::size_t campo) {
      return std::strtod(std::string(campi[campo - 1]).c_str(), nullptr);
    };
    const OraMeteo& o = anno.ore[k];
    require(o.t_bs == valore(7), "the dry bulb as written", scritto);
    require(o.ur == std::fmin(valore(9), 100), "the humidity as written, cut at 100", scritto);
    bool mancante = false;
    bool impossibile = false;
    const auto scritta = [&](std::size_t campo) {
      const double v = valore(campo);
      if (v >= 9999 || v < 0) {
        mancante = true;
        return 0.0;
      }
      return v;
    };
    // What the sky can give at the hour's sun bounds each value as written.
    OraMeteo w = o;
    w.ghi = scritta(14);
    w.dni = scritta(15);
    w.dhi = scritta(16);
    const IrradiazionePossibile possibile = irradiazione_possibile(w, anno.stazione);
    const auto entro = [&](double v, bool ok) {
      if (ok) return v;
      mancante = impossibile = true;
      return 0.0;
    };
    const double ghi = entro(w.ghi, possibile.globale);
    const double dni = entro(w.dni, possibile.diretta);
    const double dhi = entro(w.dhi, possibile.diffusa);
    // Never more than the day's sun outside the atmosphere.
    const double sole = irradianza_extraterrestre(o.giorno_anno);
    require(o.ghi <= sole && o.dni <= sole && o.dhi <= sole, "no irradiation beyond the sun's", scritto);
    require(o.ghi == ghi && o.dni == dni && o.dhi == dhi, "the irradiation as written", scritto);
    require(o.irradiazione_mancante == mancante, "missing irradiation marks its hour", scritto);
    require(o.irradiazione_impossibile == impossibile, "an irradiation beyond the sun's marks its hour",
            scritto);
  }
}

void leggi(std::string_view testo, bool descritto) {
  QString errore;
  const std::optional<AnnoMeteo> anno = meteo_da_testo(
      QByteArray::fromRawData(testo.data(), static_cast<qsizetype>(testo.size())), nome, &errore);
  if (!anno) {
    verifica_rifiuto(errore, testo);
    return;
  }
  verifica_anno(*anno);
  if (descritto) verifica_valori(*anno, testo);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.starts_with(marca)) {
    if (const std::optional<std::string> anno = scrivi_anno(input.substr(marca.size()))) {
      leggi(*anno, true);
      return 0;
    }
  }
  leggi(input, false);
  return 0;
}
