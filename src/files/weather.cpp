#include "files/weather.h"

#include <QByteArrayView>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/year/sole.h"
#include "files/input_file.h"

namespace quorvex {

namespace {

using std::string_view;

// A value at or above its code is missing.
constexpr double t_bs_mancante = 99.9;          // [°C]
constexpr double ur_mancante = 999;             // [%]
constexpr double irradiazione_mancante = 9999;  // [Wh/m2]

// The fields of a record that are read, numbered from 1 as the format numbers them. A record has 35 fields,
// or 32 in files written before the last three (albedo, liquid precipitation) were added; any other count
// is a record whose fields are not where they belong (a decimal comma, "7,2", shifts every later one), or
// one cut short.
constexpr std::size_t campi_record = 35;
constexpr std::size_t campi_record_vecchio = 32;
// A record of 35 short numbers takes some 200 bytes; far longer is no record (a tail of megabytes after the
// last field).
constexpr std::size_t max_byte_record = 1024;
constexpr int campo_mese = 2;
constexpr int campo_giorno = 3;
constexpr int campo_ora = 4;
constexpr int campo_t_bs = 7;
constexpr int campo_ur = 9;
constexpr int campo_ghi = 14;
constexpr int campo_dni = 15;
constexpr int campo_dhi = 16;
constexpr std::size_t campi_letti = 16;

// The weekdays as the DATA PERIODS line names them, with their number from 0 Monday to 6 Sunday.
constexpr std::array<std::pair<string_view, int>, 7> giorni_settimana{{
    {"Monday", 0},
    {"Tuesday", 1},
    {"Wednesday", 2},
    {"Thursday", 3},
    {"Friday", 4},
    {"Saturday", 5},
    {"Sunday", 6},
}};

// `s` without the spaces and tabs at either end.
string_view spoglia(string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Whether the field `s` is the word `parola`, in any case of its ASCII letters.
bool e_parola(string_view s, string_view parola) {
  s = spoglia(s);
  return std::equal(s.begin(), s.end(), parola.begin(), parola.end(), [](char a, char b) {
    const auto minuscola = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return minuscola(a) == minuscola(b);
  });
}

// The number of a field as the file writes it, a C-locale decimal ("7.2", "-4", "+1.0", "1e3"), with spaces
// and tabs around it; the whole field must be the number. from_chars knows no leading "+", which some
// writers put before a time zone or a coordinate.
template <typename T>
bool numero(string_view s, T& valore) {
  s = spoglia(s);
  if (s.size() > 1 && s.front() == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
  const char* fine = s.data() + s.size();
  const auto [p, ec] = std::from_chars(s.data(), fine, valore);
  if (ec != std::errc{} || p != fine) return false;
  if constexpr (std::is_floating_point_v<T>) return std::isfinite(valore);
  return true;
}

// The fields of a line, split at every comma.
std::vector<string_view> campi_di(string_view riga) {
  std::vector<string_view> campi;
  for (std::size_t i = 0;;) {
    const std::size_t virgola = riga.find(',', i);
    if (virgola == string_view::npos) {
      campi.push_back(riga.substr(i));
      return campi;
    }
    campi.push_back(riga.substr(i, virgola - i));
    i = virgola + 1;
  }
}

bool vuota(string_view riga) {
  return spoglia(riga).empty();
}

int giorni_del_mese(int mese, bool bisestile) {
  static constexpr std::array<int, 12> giorni{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return mese == 2 && bisestile ? 29 : giorni[static_cast<std::size_t>(mese - 1)];
}

QString data_ora(int mese, int giorno, int ora) {
  return QStringLiteral("month %1 day %2 hour %3").arg(mese).arg(giorno).arg(ora);
}

// Reads a weather file's text line by line; on an error `motivo` says where and what.
class LettoreMeteo {
 public:
  explicit LettoreMeteo(string_view testo) : t_(testo) {}

  bool leggi(AnnoMeteo& anno) {
    if (t_.starts_with("\xFF\xFE") || t_.starts_with("\xFE\xFF") ||
        t_.starts_with(string_view("L\0O\0", 4)) || t_.starts_with(string_view("\0L\0O", 4))) {
      motivo_ = QStringLiteral("UTF-16 text; save the weather file as UTF-8 or ASCII");
      return false;
    }
    if (t_.starts_with("\xEF\xBB\xBF")) t_.remove_prefix(3);
    scegli_codifica();
    string_view riga;
    std::vector<string_view> f;
    if (prossima(riga)) f = campi_di(riga);
    if (f.empty() || !e_parola(f.front(), "LOCATION")) {
      motivo_ = QStringLiteral("not a weather file (no LOCATION line)");
      return false;
    }
    if (!stazione(f, anno.stazione)) return false;
    stazione_ = anno.stazione;  // the sun of each record's hour bounds its irradiation
    return intestazione(anno) && ore(anno.ore);
  }

  const QString& motivo() const { return motivo_; }

 private:
  // Header text is shown as UTF-8 when it is UTF-8, else read as Latin-1, the other encoding weather files
  // come in: one choice for the whole header, as a file has one encoding.
  void scegli_codifica() {
    std::size_t fine = 0;
    for (int k = 0; k < 8 && fine < t_.size(); ++k) {
      const std::size_t a_capo = t_.find('\n', fine);
      fine = a_capo == string_view::npos ? t_.size() : a_capo + 1;
    }
    latin1_ = !QByteArrayView(t_.data(), static_cast<qsizetype>(fine)).isValidUtf8();
  }

  QString testo(string_view s) const {
    const auto n = static_cast<qsizetype>(s.size());
    return latin1_ ? QString::fromLatin1(s.data(), n) : QString::fromUtf8(s.data(), n);
  }

  // A text of the file in quotes for a message: at most 40 characters, control characters escaped, so that
  // the message stays one line and shows what the file holds.
  QString citato(string_view s) const {
    constexpr qsizetype massimo = 40;
    const QString t = testo(s);
    QString c = QStringLiteral("\"");
    qsizetype i = 0;
    for (; i < t.size() && i < massimo; ++i) {
      const QChar::Category categoria = t[i].category();
      const auto codice = static_cast<unsigned>(t[i].unicode());
      if (t[i] == u'\t') {
        c += QStringLiteral("\\t");
      } else if (t[i] == u'\r') {
        c += QStringLiteral("\\r");
      } else if (categoria == QChar::Other_Control) {  // C0, DEL and C1
        c += QStringLiteral("\\x%1").arg(codice, 2, 16, QLatin1Char('0'));
      } else if (categoria == QChar::Separator_Line || categoria == QChar::Separator_Paragraph) {
        c += QStringLiteral("\\u%1").arg(codice, 4, 16, QLatin1Char('0'));
      } else if (t[i].isHighSurrogate() && i + 1 == massimo) {
        break;  // the cut would leave half a character
      } else {
        c += t[i];
      }
    }
    if (i < t.size()) c += QStringLiteral("...");
    return c + QLatin1Char('"');
  }

  // The next line, without its line end (LF or CR LF); false at the end of the text.
  bool prossima(string_view& riga) {
    if (pos_ >= t_.size()) return false;
    const std::size_t a_capo = t_.find('\n', pos_);
    const std::size_t fine = a_capo == string_view::npos ? t_.size() : a_capo;
    riga = t_.substr(pos_, fine - pos_);
    pos_ = fine + 1;
    if (riga.ends_with('\r')) riga.remove_suffix(1);
    ++linea_;
    return true;
  }

  bool errore(int linea, const QString& cosa) {
    motivo_ = QStringLiteral("line %1: %2").arg(QString::number(linea), cosa);
    return false;
  }

  // Field `n` (from 1) of the current line, called `nome`, holds `s`, which `perche` is wrong.
  bool errore_campo(std::size_t n, const char* nome, const char* perche, string_view s) {
    return errore(
        linea_, QStringLiteral("field %1 (%2) %3: %4")
                    .arg(QString::number(n), QString::fromUtf8(nome), QString::fromUtf8(perche), citato(s)));
  }

  template <typename T>
  bool numero_campo(const std::vector<string_view>& campi, std::size_t k, const char* nome, T& valore) {
    if (numero(campi[k], valore)) return true;
    return errore_campo(k + 1, nome,
                        std::is_floating_point_v<T> ? "is not a number" : "is not a whole number", campi[k]);
  }

  // LOCATION,city,region,country,source,station,latitude,longitude,time zone,elevation
  bool stazione(const std::vector<string_view>& f, Stazione& s) {
    if (f.size() < 10) {
      return errore(linea_,
                    QStringLiteral("the LOCATION line has %1 fields; it needs 10 (LOCATION, city, region, "
                                   "country, source, station number, latitude, longitude, time zone, "
                                   "elevation)")
                        .arg(f.size()));
    }
    s.citta = testo(spoglia(f[1])).toStdString();
    s.regione = testo(spoglia(f[2])).toStdString();
    s.paese = testo(spoglia(f[3])).toStdString();
    s.fonte = testo(spoglia(f[4])).toStdString();
    s.wmo = testo(spoglia(f[5])).toStdString();
    if (!numero_campo(f, 6, "latitude", s.latitudine) || !numero_campo(f, 7, "longitude", s.longitudine) ||
        !numero_campo(f, 8, "time zone", s.fuso) || !numero_campo(f, 9, "elevation", s.altitudine)) {
      return false;
    }
    if (!(std::fabs(s.latitudine) <= 90))
      return errore_campo(7, "latitude", "is not within -90 ... 90", f[6]);
    if (!(std::fabs(s.longitudine) <= 180)) {
      return errore_campo(8, "longitude", "is not within -180 ... 180", f[7]);
    }
    // The time zones of the world run from 12 hours behind UTC to 14 ahead.
    if (!(s.fuso >= -12 && s.fuso <= 14))
      return errore_campo(9, "time zone", "is not within -12 ... 14", f[8]);
    return true;
  }

  // Lines 2 to 8: the design conditions wherever they stand among lines 2 to 7 (the other lines are not
  // read), then DATA PERIODS.
  bool intestazione(AnnoMeteo& anno) {
    string_view riga;
    bool con_condizioni = false;
    for (int k = 2; k <= 8; ++k) {
      if (!prossima(riga)) return errore(linea_, QStringLiteral("the file ends within its 8 header lines"));
      const std::vector<string_view> f = campi_di(riga);
      if (k == 8) {
        if (!e_parola(f.front(), "DATA PERIODS")) {
          return errore(
              linea_,
              QStringLiteral("the eighth header line must be DATA PERIODS, not %1").arg(citato(riga)));
        }
        return periodo(f);
      }
      if (!e_parola(f.front(), "DESIGN CONDITIONS")) continue;
      if (con_condizioni) return errore(linea_, QStringLiteral("a second DESIGN CONDITIONS line"));
      con_condizioni = true;
      if (!condizioni(f, anno.progetto)) return false;
    }
    return true;
  }

  // DESIGN CONDITIONS,<count>,<source>,...,Heating,<month>,<DB 99.6 %>,...,Cooling,<month>,<daily range>,
  // <DB 0.4 %>,<mean coincident WB 0.4 %>,...,Extremes,... Each group is found by its word, not by position
  // (a later layout inserts a field before them), and ends at the next group's word.
  bool condizioni(const std::vector<string_view>& f, std::optional<CondizioniProgettoMeteo>& progetto) {
    int n = 0;
    if (f.size() < 2) {
      return errore(linea_,
                    QStringLiteral("the DESIGN CONDITIONS line gives no number of conditions (0 for none)"));
    }
    if (!numero_campo(f, 1, "number of design conditions", n)) return false;
    if (n < 0) return errore_campo(2, "number of design conditions", "is negative", f[1]);
    if (n == 0) return true;
    constexpr std::array<string_view, 3> parole{"Heating", "Cooling", "Extremes"};
    std::array<std::size_t, 3> dove{};
    for (std::size_t p = 0; p < parole.size(); ++p) {
      dove[p] = static_cast<std::size_t>(
          std::find_if(f.begin(), f.end(), [&](string_view c) { return e_parola(c, parole[p]); }) -
          f.begin());
    }
    const auto fine_gruppo = [&](std::size_t inizio) {
      std::size_t fine = f.size();
      for (std::size_t d : dove) {
        if (d > inizio && d < fine) fine = d;
      }
      return fine;
    };
    for (std::size_t p = 0; p < 2; ++p) {
      if (dove[p] == f.size()) {
        return errore(linea_,
                      QStringLiteral("the DESIGN CONDITIONS line has no field \"%1\"")
                          .arg(QLatin1String(parole[p].data(), static_cast<qsizetype>(parole[p].size()))));
      }
    }
    const std::size_t h = dove[0];
    const std::size_t c = dove[1];
    if (h + 2 >= fine_gruppo(h)) {
      return errore(linea_,
                    QStringLiteral("the Heating design conditions stop before their 99.6 % dry bulb"));
    }
    if (c + 4 >= fine_gruppo(c)) {
      return errore(
          linea_,
          QStringLiteral("the Cooling design conditions stop before their 0.4 % mean coincident wet bulb"));
    }
    CondizioniProgettoMeteo cp;
    if (!numero_campo(f, h + 2, "heating dry bulb 99.6 %", cp.t_inv_996) ||
        !numero_campo(f, c + 3, "cooling dry bulb 0.4 %", cp.t_est_04) ||
        !numero_campo(f, c + 4, "cooling mean coincident wet bulb 0.4 %", cp.t_bu_04)) {
      return false;
    }
    progetto = cp;
    return true;
  }

  // A date "m/d" of the DATA PERIODS line (spaces allowed around each number, a year after a second "/"
  // ignored).
  static bool e_data(string_view s, int mese, int giorno) {
    const std::size_t barra = s.find('/');
    if (barra == string_view::npos) return false;
    string_view resto = s.substr(barra + 1);
    resto = resto.substr(0, resto.find('/'));
    int m = 0;
    int g = 0;
    return numero(s.substr(0, barra), m) && numero(resto, g) && m == mese && g == giorno;
  }

  // DATA PERIODS,<periods>,<records per hour>,<name>,<start weekday>,<start date>,<end date>
  bool periodo(const std::vector<string_view>& f) {
    if (f.size() < 7) {
      return errore(linea_,
                    QStringLiteral("the DATA PERIODS line has %1 fields; it needs 7 (DATA PERIODS, number "
                                   "of periods, records per hour, name, start weekday, start date, end "
                                   "date)")
                        .arg(f.size()));
    }
    int periodi = 0;
    int per_ora = 0;
    if (!numero_campo(f, 1, "number of data periods", periodi)) return false;
    if (periodi != 1) {
      return errore(
          linea_, QStringLiteral("%1 data periods; a weather year is read from a file of one").arg(periodi));
    }
    if (!numero_campo(f, 2, "records per hour", per_ora)) return false;
    if (per_ora != 1) {
      return errore(linea_,
                    QStringLiteral("%1 records per hour; a weather year is read from one record per hour")
                        .arg(per_ora));
    }
    const auto giorno = std::find_if(giorni_settimana.begin(), giorni_settimana.end(),
                                     [&](const auto& g) { return e_parola(f[4], g.first); });
    if (giorno == giorni_settimana.end()) {
      return errore_campo(5, "start weekday", "is not a weekday (Sunday, Monday ... Saturday)", f[4]);
    }
    settimana_ = giorno->second;
    if (!e_data(f[5], 1, 1)) return errore_campo(6, "start date", "is not 1/1, 1 January", f[5]);
    if (!e_data(f[6], 12, 31)) return errore_campo(7, "end date", "is not 12/31, 31 December", f[6]);
    return true;
  }

  // The hourly records, from the line after the header to the end; blank lines may only end the file.
  bool ore(std::vector<OraMeteo>& ore) {
    ore.reserve(8784);
    int mese = 1;  // the date and hour the next record must have
    int giorno = 1;
    int ora = 1;
    bool bisestile = false;  // 29 February has come
    int giorno_anno = 1;
    int settimana = settimana_;
    int ultima = linea_;  // the line of the last record
    std::vector<string_view> f(campi_letti);
    string_view riga;
    while (prossima(riga)) {
      if (vuota(riga)) {
        const int vuota_da = linea_;
        while (prossima(riga)) {
          if (!vuota(riga)) return errore(vuota_da, QStringLiteral("an empty line among the records"));
        }
        break;
      }
      if (mese > 12)
        return errore(linea_, QStringLiteral("a record after month 12 day 31 hour 24, the year's last"));
      std::size_t n = 0;
      for (std::size_t i = 0; n < campi_letti;) {
        const std::size_t virgola = riga.find(',', i);
        f[n++] = riga.substr(i, virgola == string_view::npos ? string_view::npos : virgola - i);
        if (virgola == string_view::npos) break;
        i = virgola + 1;
      }
      if (riga.size() > max_byte_record) {
        return errore(linea_, QStringLiteral("a record of %1 bytes; a record has at most %2")
                                  .arg(riga.size())
                                  .arg(max_byte_record));
      }
      const std::size_t campi = static_cast<std::size_t>(std::count(riga.begin(), riga.end(), ',')) + 1;
      if (campi != campi_record && campi != campi_record_vecchio) {
        return errore(linea_, QStringLiteral("%1 fields; a record has %2 (%3 in the older layout)")
                                  .arg(campi)
                                  .arg(campi_record)
                                  .arg(campi_record_vecchio));
      }
      int m = 0;
      int g = 0;
      int h = 0;
      if (!numero_campo(f, campo_mese - 1, "month", m) || !numero_campo(f, campo_giorno - 1, "day", g) ||
          !numero_campo(f, campo_ora - 1, "hour", h)) {
        return false;
      }
      if (m != mese || g != giorno || h != ora) {
        const bool fine_febbraio = !bisestile && mese == 3 && giorno == 1 && ora == 1;
        if (fine_febbraio && m == 2 && g == 29 && h == 1) {
          bisestile = true;
          mese = 2;
          giorno = 29;
        } else if (ore.empty()) {
          return errore(linea_, QStringLiteral("the first record is %1; a weather year starts at %2")
                                    .arg(data_ora(m, g, h), data_ora(1, 1, 1)));
        } else if (const OraMeteo& prima = ore.back();
                   m == prima.mese && g == prima.giorno && h == prima.ora) {
          return errore(
              linea_, QStringLiteral("a second record for %1 (one record per hour)").arg(data_ora(m, g, h)));
        } else {
          QString attesa = data_ora(mese, giorno, ora);
          if (fine_febbraio) attesa += QStringLiteral(" (or %1)").arg(data_ora(2, 29, 1));
          return errore(linea_,
                        QStringLiteral("expected the record of %1, found %2 (one record per hour, in order)")
                            .arg(attesa, data_ora(m, g, h)));
        }
      }
      OraMeteo o;
      o.mese = m;
      o.giorno = g;
      o.ora = h;
      o.giorno_anno = giorno_anno;
      o.giorno_settimana = settimana;
      if (!valori(f, o)) return false;
      ore.push_back(o);
      ultima = linea_;
      if (++ora > 24) {
        ora = 1;
        ++giorno_anno;
        settimana = (settimana + 1) % 7;
        if (++giorno > giorni_del_mese(mese, bisestile)) {
          giorno = 1;
          ++mese;
        }
      }
    }
    if (ore.empty()) return errore(linea_, QStringLiteral("no hourly records after the header"));
    if (mese <= 12) {
      const OraMeteo& u = ore.back();
      return errore(ultima, QStringLiteral("the records end at %1; a year runs to %2")
                                .arg(data_ora(u.mese, u.giorno, u.ora), data_ora(12, 31, 24)));
    }
    return true;
  }

  // The weather of one record.
  bool valori(const std::vector<string_view>& f, OraMeteo& o) {
    if (!numero_campo(f, campo_t_bs - 1, "dry bulb", o.t_bs)) return false;
    if (!(o.t_bs < t_bs_mancante)) {
      return errore_campo(campo_t_bs, "dry bulb", "holds the missing-value code", f[campo_t_bs - 1]);
    }
    if (!numero_campo(f, campo_ur - 1, "relative humidity", o.ur)) return false;
    if (!(o.ur < ur_mancante)) {
      return errore_campo(campo_ur, "relative humidity", "holds the missing-value code", f[campo_ur - 1]);
    }
    if (o.ur < 0) return errore_campo(campo_ur, "relative humidity", "is negative", f[campo_ur - 1]);
    // Some sources allow up to 110 % (supersaturation); the air of a room takes no more than saturation.
    o.ur = std::min(o.ur, 100.0);
    const auto irradiazione = [&](int campo, const char* nome, double& valore) {
      if (!numero_campo(f, static_cast<std::size_t>(campo - 1), nome, valore)) return false;
      if (!(valore < irradiazione_mancante) || valore < 0) {
        valore = 0;
        o.irradiazione_mancante = true;
      }
      if (valore == 0) valore = 0;  // -0 too
      return true;
    };
    if (!irradiazione(campo_ghi, "global horizontal irradiation", o.ghi) ||
        !irradiazione(campo_dni, "direct normal irradiation", o.dni) ||
        !irradiazione(campo_dhi, "diffuse horizontal irradiation", o.dhi)) {
      return false;
    }
    // The atmosphere only takes light away, and the sky gives little while the sun is low: an hour's
    // irradiation beyond what the sky can give at the hour's highest sun is a fault of the file, which would
    // give a surface more sun than there is (200 W/m2 of diffuse light at sunrise: over a kilowatt on a
    // facade turned to the sun).
    const IrradiazionePossibile possibile = irradiazione_possibile(o, stazione_);
    for (auto [valore, entro] : {std::pair{&o.ghi, possibile.globale}, std::pair{&o.dni, possibile.diretta},
                                 std::pair{&o.dhi, possibile.diffusa}}) {
      if (!entro) {
        *valore = 0;
        o.irradiazione_mancante = true;
        o.irradiazione_impossibile = true;
      }
    }
    return true;
  }

  string_view t_;
  std::size_t pos_ = 0;
  int linea_ = 0;  // the line `prossima` gave last, from 1
  bool latin1_ = false;
  int settimana_ = 0;  // the weekday of 1 January, 0 Monday ... 6 Sunday
  Stazione stazione_;
  QString motivo_;
};

}  // namespace

std::optional<AnnoMeteo> meteo_da_testo(const QByteArray& testo, const QString& nome, QString* errore) {
  if (testo.size() > max_byte_meteo) {
    *errore = QStringLiteral("%1: larger than 64 MiB, not a weather file").arg(nome);
    return std::nullopt;
  }
  LettoreMeteo lettore(string_view(testo.constData(), static_cast<std::size_t>(testo.size())));
  AnnoMeteo anno;
  if (!lettore.leggi(anno)) {
    *errore = QStringLiteral("%1: %2").arg(nome, lettore.motivo());
    return std::nullopt;
  }
  return anno;
}

std::optional<AnnoMeteo> leggi_meteo(const QString& file, QString* errore) {
  const std::optional<QByteArray> testo =
      read_input_file(file, max_byte_meteo, QStringLiteral("larger than 64 MiB, not a weather file"), errore);
  if (!testo) return std::nullopt;
  return meteo_da_testo(*testo, file, errore);
}

}  // namespace quorvex
