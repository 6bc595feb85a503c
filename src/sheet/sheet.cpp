// The sheet's layout: blocks of text, tables and the chart, placed down the page in reading order; a block
// that does not fit where it falls starts the next page. The whole document is laid out first, so that every
// page can say how many pages there are, then painted. Lengths are in the device's units (its dots), derived
// from millimetres and points at the device's resolution, so a printer and the PDF writer lay out alike.
//
// Texts wrap at spaces only: a word is never broken, and one word wider than its column is set smaller
// until it fits.
#include "sheet/sheet.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QRectF>
#include <QRegularExpression>
#include <functional>
#include <memory>

#include "files/file_write.h"
#include "paint/reproducible.h"

namespace quorvex {

namespace {

QFont carattere(const QString& famiglia, double punti, bool grassetto = false) {
  QFont f(famiglia);
  f.setStyleHint(famiglia.contains(QStringLiteral("Mono")) ? QFont::Monospace : QFont::SansSerif);
  f.setPointSizeF(punti);
  f.setBold(grassetto);
  // Outlines as designed: the same layout on every device, whatever its resolution.
  f.setHintingPreference(QFont::PreferNoHinting);
  // No ligatures: "ffi" stays three letters, so the text reads back and searches as typed.
  f.setStyleStrategy(QFont::PreferNoShaping);
  return f;
}

struct Caratteri {
  QFont titolo = carattere(QStringLiteral("DejaVu Sans"), 15, true);
  QFont sezione = carattere(QStringLiteral("DejaVu Sans"), 10.5, true);
  QFont sottosezione = carattere(QStringLiteral("DejaVu Sans"), 9, true);
  QFont testo = carattere(QStringLiteral("DejaVu Sans"), 8.5);
  QFont etichetta = carattere(QStringLiteral("DejaVu Sans"), 8.5, true);
  QFont piccolo = carattere(QStringLiteral("DejaVu Sans"), 7.5);
  QFont grafico = carattere(QStringLiteral("DejaVu Sans"), 6.5);
  QFont mono = carattere(QStringLiteral("DejaVu Sans Mono"), 7);
};

constexpr int kACapo = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// `testo` set in a column `largo` wide: the font (`f`, or smaller when one word is wider than the column)
// and the height the text takes, broken at spaces.
struct Adattato {
  QFont f;
  double alto = 0;
};
Adattato adatta(const QString& testo, QFont f, double largo, const QPaintDevice& dev) {
  static const QRegularExpression spazi(QStringLiteral("\\s+"));
  for (int prova = 0; prova < 8; ++prova) {
    const QFontMetricsF fm(f, &dev);
    double parola = 0;
    for (const QString& w : testo.split(spazi, Qt::SkipEmptyParts))
      parola = std::max(parola, fm.horizontalAdvance(w));
    if (parola <= largo || !(largo > 0)) break;
    f.setPointSizeF(f.pointSizeF() * largo / parola * 0.98);
  }
  const QFontMetricsF fm(f, &dev);
  return {f, std::max(fm.height(), fm.boundingRect(QRectF(0, 0, largo, 1e9), kACapo, testo).height())};
}

using Disegno = std::function<void(QPainter&, const QRectF&)>;

struct Pezzo {
  QRectF dove;
  Disegno disegna;
};

// Places blocks down the content area of successive pages.
class Impaginatore {
 public:
  explicit Impaginatore(QRectF area) : area_(area), y_(area.top()) { pagine_.emplace_back(); }

  // A block of height `h`; `con_seguito` more must fit below it on the same page (a heading keeps its
  // first lines). A block taller than a page goes on a page of its own, overflowing its bottom.
  void metti(double h, Disegno disegna, double con_seguito = 0) {
    if (y_ + h + con_seguito > area_.bottom() && y_ > area_.top()) nuova_pagina();
    pagine_.back().push_back({QRectF(area_.left(), y_, area_.width(), h), std::move(disegna)});
    y_ += h;
  }
  // Vertical space, dropped at the top of a page.
  void spazio(double h) {
    if (y_ > area_.top()) y_ = std::min(y_ + h, area_.bottom());
  }
  void nuova_pagina() {
    if (y_ == area_.top() && pagine_.back().empty()) return;  // already at the top of an empty page
    pagine_.emplace_back();
    y_ = area_.top();
  }
  const std::vector<std::vector<Pezzo>>& pagine() const { return pagine_; }

 private:
  QRectF area_;
  double y_;
  std::vector<std::vector<Pezzo>> pagine_;
};

// One row of a table, laid out: its cells and its height.
struct RigaTabella {
  std::vector<VoceFoglio> celle;
  double alto = 0;
};

class Impaginazione {
 public:
  Impaginazione(const QPaintDevice& device, const DatiFoglio& dati) : dev_(device), dati_(dati) {
    mm_ = device.logicalDpiY() / 25.4;
    const QRectF pagina(0, 0, device.width(), device.height());
    piede_ = 9 * mm_;
    corpo_ = pagina.adjusted(0, 0, 0, -piede_);
    pagina_ = pagina;
  }

  const std::vector<std::vector<Pezzo>>& componi() {
    Impaginatore imp(corpo_);
    titolo(imp);
    tabella(imp, QStringLiteral("Dati di ingresso"), dati_.ingressi, 2);
    tabella(imp, QStringLiteral("Parametri di progetto"), dati_.parametri, 1);
    bool diversi = false;
    for (const VoceFoglio& v : dati_.parametri) diversi = diversi || !v.nota.isEmpty();
    if (diversi) {
      paragrafo(imp, QStringLiteral("* diverso dal valore predefinito, indicato tra parentesi"), c_.piccolo);
    }
    if (!dati_.metodo.isEmpty()) {
      sezione(imp, QStringLiteral("Metodo"), adatta(dati_.metodo, c_.testo, corpo_.width(), dev_).alto);
      paragrafo(imp, dati_.metodo, c_.testo);
    }
    grafico(imp);
    stati(imp, QStringLiteral("Stati dell'aria"), dati_.stati);
    // A supply state that cannot be reached is said first, before the figures it affects.
    tabella(imp, QStringLiteral("Risultati"), dati_.risultati, 1, true, dati_.avviso);
    if (!dati_.convenzione.isEmpty()) paragrafo(imp, dati_.convenzione, c_.piccolo);

    if (!dati_.unita.empty() || !dati_.casi.empty()) {
      imp.nuova_pagina();
      tabella(imp, QStringLiteral("Dati per la scelta dell'unit\u00E0"), dati_.unita, 1, true,
              dati_.avviso_unita);
      for (const CasoFoglio& caso : dati_.casi) {
        tabella(imp, caso.titolo, caso.voci, 1, false, caso.avviso);
        stati(imp, {}, caso.stati);
      }
    }
    if (dati_.anno) pagina_anno(imp);
    firma(imp);
    if (!dati_.rapporto.empty()) appendice(imp);
    pagine_ = imp.pagine();
    return pagine_;
  }

  // The foot of every page: project, room and date, and "n / N". Texts too long for their line wrap to a
  // second one, then get smaller.
  void cornice(QPainter& p, int n, int N) const {
    const double y = pagina_.bottom() - piede_ + 1.5 * mm_;
    p.setPen(QPen(Qt::black, 0.2 * mm_));
    p.drawLine(QPointF(pagina_.left(), y), QPointF(pagina_.right(), y));
    const QString pagine = QStringLiteral("%1 / %2").arg(n).arg(N);
    const QFontMetricsF fm(c_.piccolo, &dev_);
    const double largo_pagine = fm.horizontalAdvance(pagine) + 4 * mm_;
    const auto valore = [](const QString& s) { return s.isEmpty() ? trattino() : s; };
    const QString testo = QStringLiteral("Progetto: %1   Stanza: %2   Data: %3")
                              .arg(valore(dati_.progetto), valore(dati_.stanza), valore(dati_.data));
    const double largo = pagina_.width() - largo_pagine;
    const double alto = pagina_.bottom() - y - 0.8 * mm_;
    Adattato a = adatta(testo, c_.piccolo, largo, dev_);
    for (QFont f = a.f; a.alto > alto && f.pointSizeF() > 4;) {
      f.setPointSizeF(f.pointSizeF() * 0.9);
      a = adatta(testo, f, largo, dev_);
    }
    p.setFont(a.f);
    p.drawText(QRectF(pagina_.left(), y + 0.8 * mm_, largo, alto), kACapo, testo);
    p.setFont(c_.piccolo);
    p.drawText(QRectF(pagina_.left(), y + 0.8 * mm_, pagina_.width(), alto), Qt::AlignRight | Qt::AlignTop,
               pagine);
  }

 private:
  static QString trattino() { return QStringLiteral("\u2014"); }

  double altezza(const QFont& f) const { return QFontMetricsF(f, &dev_).height(); }

  // A heading kept on one page with `con_seguito` of what follows it (a short table stays whole); a heading
  // within a section (not `principale`) is smaller.
  void sezione(Impaginatore& imp, const QString& testo, double con_seguito, bool principale = true) {
    const QFont& f = principale ? c_.sezione : c_.sottosezione;
    imp.spazio((principale ? 4 : 2.5) * mm_);
    const Adattato a = adatta(testo, f, corpo_.width(), dev_);
    const double mm = mm_;
    imp.metti(
        a.alto + 1.5 * mm_,
        [testo, a, mm, principale](QPainter& p, const QRectF& r) {
          p.setFont(a.f);
          p.setPen(Qt::black);
          p.drawText(r.adjusted(0, 0, 0, -1.5 * mm), Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap,
                     testo);
          p.setPen(QPen(Qt::black, (principale ? 0.25 : 0.12) * mm));
          p.drawLine(QPointF(r.left(), r.bottom() - 0.7 * mm), QPointF(r.right(), r.bottom() - 0.7 * mm));
        },
        con_seguito);
  }

  void paragrafo(Impaginatore& imp, const QString& testo, const QFont& f) {
    const Adattato a = adatta(testo, f, corpo_.width(), dev_);
    imp.metti(a.alto + 1.5 * mm_, [testo, a](QPainter& p, const QRectF& r) {
      p.setFont(a.f);
      p.setPen(Qt::black);
      p.drawText(r, kACapo, testo);
    });
  }

  // A note in a box across the page, and its height; nothing for an empty one.
  double alto_riquadro(const QString& testo) const {
    if (testo.isEmpty()) return 0;
    return adatta(testo, c_.etichetta, corpo_.width() - 6 * mm_, dev_).alto + 5 * mm_;
  }
  void riquadro(Impaginatore& imp, const QString& testo) {
    if (testo.isEmpty()) return;
    const double mm = mm_;
    const Adattato a = adatta(testo, c_.etichetta, corpo_.width() - 6 * mm_, dev_);
    imp.metti(alto_riquadro(testo) + 1.5 * mm_, [testo, a, mm](QPainter& p, const QRectF& spazio) {
      const QRectF r = spazio.adjusted(0, 0.5 * mm, 0, -1 * mm);
      p.setPen(QPen(Qt::black, 0.4 * mm));
      p.setBrush(Qt::NoBrush);
      p.drawRect(r.adjusted(0.2 * mm, 0.2 * mm, -0.2 * mm, -0.2 * mm));
      p.setFont(a.f);
      p.drawText(r.adjusted(3 * mm, 2.5 * mm, -3 * mm, -2.5 * mm), kACapo, testo);
    });
  }

  void titolo(Impaginatore& imp) {
    const QFont ft = c_.titolo;
    imp.metti(altezza(ft) + 3 * mm_, [ft](QPainter& p, const QRectF& r) {
      p.setFont(ft);
      p.setPen(Qt::black);
      p.drawText(r, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Relazione di calcolo"));
    });
    const auto valore = [](const QString& s) { return s.isEmpty() ? trattino() : s; };
    const std::vector<std::pair<QString, QString>> voci = {
        {QStringLiteral("Progetto"), valore(dati_.progetto)},
        {QStringLiteral("Stanza"), valore(dati_.stanza)},
        {QStringLiteral("Autore"), valore(dati_.autore)},
        {QStringLiteral("Data"), valore(dati_.data)},
        {QStringLiteral("Programma"), QStringLiteral("Quorvex %1").arg(dati_.versione)},
        {QStringLiteral("Base di progetto"), valore(dati_.base_progetto)},
    };
    // Two to a line, the program and the basis file on lines of their own: a long value wraps within its
    // space rather than being cut.
    const double colonna = (corpo_.width() - 6 * mm_) / 2;
    const std::size_t righe[][2] = {{0, 1}, {2, 3}, {4, 4}, {5, 5}};
    const double larghezza_etichetta = 33 * mm_;
    for (const auto& [da, a] : righe) {
      // A single item has the whole width.
      const double largo = da == a ? corpo_.width() : colonna;
      struct Voce {
        QString etichetta, valore;
        QFont f;  // the value's
      };
      std::vector<Voce> riga;
      double h = altezza(c_.etichetta);
      for (std::size_t j = da; j <= a; ++j) {
        const Adattato v = adatta(voci[j].second, c_.testo, largo - larghezza_etichetta, dev_);
        riga.push_back({voci[j].first, voci[j].second, v.f});
        h = std::max(h, v.alto);
      }
      const QFont fl = c_.etichetta;
      const double mm = mm_;
      imp.metti(h + 1.5 * mm_, [riga, largo, larghezza_etichetta, fl, mm](QPainter& p, const QRectF& r) {
        p.setPen(Qt::black);
        for (std::size_t j = 0; j < riga.size(); ++j) {
          const double x = r.left() + static_cast<double>(j) * (largo + 6 * mm);
          p.setFont(fl);
          p.drawText(QRectF(x, r.top(), larghezza_etichetta, r.height()), Qt::AlignLeft | Qt::AlignTop,
                     riga[j].etichetta);
          p.setFont(riga[j].f);
          p.drawText(QRectF(x + larghezza_etichetta, r.top(), largo - larghezza_etichetta, r.height()),
                     kACapo, riga[j].valore);
        }
      });
    }
  }

  // A heading (a section's, or within one when not `principale`), the boxed note `avviso` if any, and the
  // table: name (wrapping), value (right-aligned), unit and note, in `colonne` columns read down then across.
  // Nothing for an empty table.
  void tabella(Impaginatore& imp, const QString& intestazione, const std::vector<VoceFoglio>& voci,
               int colonne, bool principale = true, const QString& avviso = {}) {
    if (voci.empty()) return;
    const double spazio_colonne = 6 * mm_;
    const double colonna = (corpo_.width() - (colonne - 1) * spazio_colonne) / colonne;
    const QFontMetricsF fm(c_.testo, &dev_);
    double largo_valore = 0, largo_unita = 0, largo_nota = 0;
    for (const VoceFoglio& v : voci) {
      largo_valore = std::max(largo_valore, fm.horizontalAdvance(v.valore));
      largo_unita = std::max(largo_unita, fm.horizontalAdvance(v.unita));
      largo_nota = std::max(largo_nota, fm.horizontalAdvance(v.nota));
    }
    const double gap = 2 * mm_;
    const double largo_nome = colonna - largo_valore - largo_unita - largo_nota - 3 * gap;
    const std::size_t n_righe = (voci.size() + colonne - 1) / colonne;
    std::vector<RigaTabella> righe(n_righe);
    std::vector<std::vector<Adattato>> nomi(n_righe);
    for (std::size_t i = 0; i < n_righe; ++i) {
      righe[i].alto = fm.height();
      for (int c = 0; c < colonne; ++c) {
        const std::size_t k = c * n_righe + i;
        if (k >= voci.size()) continue;
        righe[i].celle.push_back(voci[k]);
        nomi[i].push_back(adatta(voci[k].nome, c_.testo, largo_nome, dev_));
        righe[i].alto = std::max(righe[i].alto, nomi[i].back().alto);
      }
      righe[i].alto += 1.2 * mm_;
    }
    sezione(imp, intestazione, alto_riquadro(avviso) + righe.front().alto, principale);
    riquadro(imp, avviso);
    const QFont f = c_.testo;
    const double mm = mm_;
    for (std::size_t i = 0; i < n_righe; ++i) {
      const RigaTabella riga = righe[i];
      const std::vector<Adattato> nome = nomi[i];
      imp.metti(riga.alto, [=](QPainter& p, const QRectF& r) {
        p.setPen(Qt::black);
        const int in_alto = Qt::AlignTop | Qt::TextSingleLine;
        const QRectF cella = r.adjusted(0, 0.6 * mm, 0, 0);
        for (std::size_t c = 0; c < riga.celle.size(); ++c) {
          const VoceFoglio& v = riga.celle[c];
          double x = cella.left() + static_cast<double>(c) * (colonna + spazio_colonne);
          p.setFont(nome[c].f);
          p.drawText(QRectF(x, cella.top(), largo_nome, cella.height()), kACapo, v.nome);
          p.setFont(f);
          x += largo_nome + gap;
          p.drawText(QRectF(x, cella.top(), largo_valore, cella.height()), Qt::AlignRight | in_alto,
                     v.valore);
          x += largo_valore + gap;
          p.drawText(QRectF(x, cella.top(), largo_unita, cella.height()), Qt::AlignLeft | in_alto, v.unita);
          x += largo_unita + gap;
          if (!v.nota.isEmpty())
            p.drawText(QRectF(x, cella.top(), largo_nota, cella.height()), Qt::AlignLeft | in_alto, v.nota);
        }
      });
    }
  }

  // The chart of the current condition, across the page.
  void grafico(Impaginatore& imp) {
    if (dati_.grafico.vuoto()) return;
    const double alto = 100 * mm_;
    sezione(imp, QStringLiteral("Diagramma dell'aria umida della condizione attuale"), alto);
    imp.spazio(1 * mm_);
    const GraficoFoglio* g = &dati_.grafico;
    const QFont f = c_.grafico;
    const double mm = mm_;
    imp.metti(alto, [g, f, mm](QPainter& p, const QRectF& r) { disegna_grafico(p, r, *g, f, mm); });
  }

  // A table of air states, under a section's heading unless `intestazione` is empty: the name, then t, x, h,
  // relative humidity, dew point, wet bulb and specific volume right-aligned under their headings.
  void stati(Impaginatore& imp, const QString& intestazione, const std::vector<StatoFoglio>& righe) {
    if (righe.empty()) return;
    const QStringList testata = {QStringLiteral("Stato"),
                                 QStringLiteral("t [\u00B0C]"),
                                 QStringLiteral("x [g/kg]"),
                                 QStringLiteral("h [kJ/kg]"),
                                 QStringLiteral("UR [%]"),
                                 QStringLiteral("t rugiada [\u00B0C]"),
                                 QStringLiteral("t bulbo umido [\u00B0C]"),
                                 QStringLiteral("v [m3/kg]")};
    std::vector<QStringList> celle;
    for (const StatoFoglio& s : righe) celle.push_back({s.nome, s.t, s.x, s.h, s.ur, s.t_rug, s.t_bu, s.v});
    griglia(imp, intestazione, testata, celle);
  }

  // A table of columns under a heading (a section's, or within one when not `principale`; none when
  // `intestazione` is empty): the first column `prima` wide and left-aligned, the others sharing the rest of
  // the width, right-aligned under their headings.
  void griglia(Impaginatore& imp, const QString& intestazione, const QStringList& testata,
               const std::vector<QStringList>& righe, bool principale = true) {
    if (righe.empty()) return;
    const double prima = 14 * mm_;
    const double colonna = (corpo_.width() - prima) / static_cast<double>(testata.size() - 1);
    const double rientro = 0.12 * colonna;  // the numbers stand clear of the next heading
    double alto_testata = 0;
    QFont ft = c_.etichetta;
    for (const QString& t : testata) {
      const Adattato a = adatta(t, ft, colonna - rientro, dev_);
      ft = a.f;  // every heading in the smallest size any one needs
    }
    for (const QString& t : testata)
      alto_testata = std::max(alto_testata, adatta(t, ft, colonna - rientro, dev_).alto);
    alto_testata += 1.2 * mm_;
    const double h = altezza(c_.testo) + 1.2 * mm_;
    if (!intestazione.isEmpty()) {
      sezione(imp, intestazione, alto_testata + static_cast<double>(righe.size()) * h, principale);
    } else {
      imp.spazio(1.5 * mm_);
    }
    const double mm = mm_;
    const auto riga = [&](const QStringList& celle, const QFont& f, double alto, bool in_testa) {
      // A number too wide for its column (a state far off the chart) is set smaller.
      std::vector<QFont> caratteri;
      for (int c = 0; c < celle.size(); ++c)
        caratteri.push_back(adatta(celle[c], f, c == 0 ? prima : colonna - rientro, dev_).f);
      imp.metti(
          alto, [celle, caratteri, prima, colonna, rientro, mm, in_testa](QPainter& p, const QRectF& r) {
            p.setPen(Qt::black);
            for (int c = 0; c < celle.size(); ++c) {
              const double x = c == 0 ? r.left() : r.left() + prima + (c - 1) * colonna;
              const QRectF cella(x, r.top() + 0.6 * mm, (c == 0 ? prima : colonna - rientro), r.height());
              const int lato = c == 0 ? Qt::AlignLeft : Qt::AlignRight;
              p.setFont(caratteri[static_cast<std::size_t>(c)]);
              p.drawText(cella, lato | Qt::AlignTop | (in_testa ? Qt::TextWordWrap : Qt::TextSingleLine),
                         celle[c]);
            }
          });
    };
    riga(testata, ft, alto_testata, true);
    for (const QStringList& celle : righe) riga(celle, c_.testo, h, false);
  }

  // The page of a year: where and how it ran, the months, the year, its peaks and limits, its pictures.
  void pagina_anno(Impaginatore& imp) {
    const AnnoFoglio& a = *dati_.anno;
    imp.nuova_pagina();
    const QString prima = a.luogo.isEmpty() ? QString() : a.luogo.front();
    sezione(imp, QStringLiteral("Fabbisogno annuo"), adatta(prima, c_.testo, corpo_.width(), dev_).alto);
    for (const QString& riga : a.luogo) paragrafo(imp, riga, c_.testo);
    if (!a.metodo.isEmpty()) paragrafo(imp, a.metodo, c_.piccolo);
    for (const TabellaFoglio& t : a.mesi) griglia(imp, t.titolo, t.testata, t.righe, false);
    tabella(imp, QStringLiteral("L'anno"), a.totali, 1, false);
    tabella(imp, QStringLiteral("Picchi"), a.picchi, 1, false);
    tabella(imp, QStringLiteral("Ore oltre le potenze installate e ore fermate"), a.limiti, 1, false);
    for (const FiguraFoglio& f : a.figure) figura(imp, f);
  }

  // A picture across the page, at its shape.
  void figura(Impaginatore& imp, const FiguraFoglio& f) {
    if (!(f.dimensione.width() > 0) || !f.disegna) return;
    const double alto = corpo_.width() * f.dimensione.height() / f.dimensione.width();
    imp.spazio(3 * mm_);
    const auto disegna = f.disegna;
    imp.metti(alto, [disegna](QPainter& p, const QRectF& r) {
      p.save();
      disegna(p, r);
      p.restore();
    });
  }

  // Notes, place, date and signature, kept together.
  void firma(Impaginatore& imp) {
    const double riga = 7 * mm_;
    const double note = 4 * riga;
    const double luogo = 2 * riga;
    sezione(imp, QStringLiteral("Note"), note + luogo);
    const double mm = mm_;
    imp.metti(note, [mm, riga](QPainter& p, const QRectF& r) {
      p.setPen(QPen(QColor(150, 150, 150), 0.15 * mm));
      for (double y = r.top() + riga; y <= r.bottom() + 0.1 * mm; y += riga)
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    });
    const QFont f = c_.etichetta;
    imp.metti(luogo, [mm, f](QPainter& p, const QRectF& r) {
      const QStringList voci = {QStringLiteral("Luogo"), QStringLiteral("Data"), QStringLiteral("Firma")};
      const double larghi[] = {0.3, 0.25, 0.45};
      double x = r.left();
      p.setFont(f);
      for (int i = 0; i < voci.size(); ++i) {
        const double largo = r.width() * larghi[i];
        const double y = r.bottom() - 2 * mm;
        p.setPen(Qt::black);
        p.drawText(QRectF(x, r.top(), largo, y - r.top() - 0.8 * mm), Qt::AlignLeft | Qt::AlignBottom,
                   voci[i]);
        const double dopo = QFontMetricsF(f, p.device()).horizontalAdvance(voci[i]) + 2 * mm;
        p.setPen(QPen(Qt::black, 0.2 * mm));
        p.drawLine(QPointF(x + dopo, y), QPointF(x + largo - 4 * mm, y));
        x += largo;
      }
    });
  }

  void appendice(Impaginatore& imp) {
    imp.nuova_pagina();
    const QFont ft = c_.sezione;
    const double mm = mm_;
    imp.metti(altezza(ft) + 3 * mm_, [ft, mm](QPainter& p, const QRectF& r) {
      p.setFont(ft);
      p.setPen(Qt::black);
      p.drawText(r.adjusted(0, 0, 0, -1.5 * mm), Qt::AlignLeft | Qt::AlignBottom,
                 QStringLiteral("Appendice: rapporto di calcolo"));
    });
    const QFont f = c_.mono;
    const QFontMetricsF fm(f, &dev_);
    const double h = fm.lineSpacing();
    // A line wider than the page goes on in the lines below it, each marked as a continuation.
    const QString segue = QStringLiteral("\u21AA ");
    const int colonne =
        std::max(8, static_cast<int>(corpo_.width() / fm.horizontalAdvance(QLatin1Char('M'))));
    const auto riga = [&](const QString& testo) {
      imp.metti(h, [testo, f](QPainter& p, const QRectF& r) {
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, testo);
      });
    };
    const QString rapporto =
        QString::fromUtf8(dati_.rapporto.data(), static_cast<qsizetype>(dati_.rapporto.size()));
    QStringList righe = rapporto.split(QStringLiteral("\r\n"));
    if (!righe.isEmpty() && righe.back().isEmpty()) righe.pop_back();  // the last line's end
    for (const QString& r : righe) {
      riga(r.left(colonne));
      for (qsizetype i = colonne; i < r.size(); i += colonne - segue.size())
        riga(segue + r.mid(i, colonne - segue.size()));
    }
  }

  const QPaintDevice& dev_;
  const DatiFoglio& dati_;
  Caratteri c_;
  double mm_ = 1;
  double piede_ = 0;
  QRectF corpo_;
  QRectF pagina_;
  std::vector<std::vector<Pezzo>> pagine_;
};

}  // namespace

void imposta_pagina_foglio(QPagedPaintDevice& device) {
  device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 12, 15, 12),
                                   QPageLayout::Millimeter));
}

bool disegna_foglio(QPagedPaintDevice& device, const DatiFoglio& dati, QString* error) {
  // A printer that writes a PDF file orders its fonts as the PDF writer does.
  const FixedHashOrder ordine;
  Impaginazione impaginazione(device, dati);
  const auto& pagine = impaginazione.componi();
  QPainter p;
  if (!p.begin(&device)) {
    if (error) *error = QStringLiteral("the page cannot be drawn on");
    return false;
  }
  const int N = static_cast<int>(pagine.size());
  for (int n = 0; n < N; ++n) {
    if (n > 0 && !device.newPage()) {
      if (error) *error = QStringLiteral("page %1 cannot be started").arg(n + 1);
      p.end();
      return false;
    }
    impaginazione.cornice(p, n + 1, N);
    for (const Pezzo& pezzo : pagine[n]) pezzo.disegna(p, pezzo.dove);
  }
  if (!p.end()) {
    if (error) *error = QStringLiteral("the pages cannot be finished");
    return false;
  }
  return true;
}

namespace {

QString titolo_documento(const DatiFoglio& dati) {
  return dati.stanza.isEmpty() ? QStringLiteral("Relazione di calcolo")
                               : QStringLiteral("Relazione di calcolo: %1").arg(dati.stanza);
}

}  // namespace

void prepara_stampante(QPrinter& printer, const DatiFoglio& dati) {
  imposta_pagina_foglio(printer);
  printer.setDocName(titolo_documento(dati));
  printer.setCreator(QStringLiteral("Quorvex %1").arg(dati.versione));
}

QByteArray foglio_pdf(const DatiFoglio& dati, QString* error) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  {
    const FixedHashOrder ordine;
    QPdfWriter pdf(&buffer);
    pdf.setTitle(titolo_documento(dati));
    pdf.setCreator(QStringLiteral("Quorvex %1").arg(dati.versione));
    imposta_pagina_foglio(pdf);
    if (!disegna_foglio(pdf, dati, error)) return {};
  }
  return with_source_date(std::move(data));
}

bool salva_foglio(const QString& file, const DatiFoglio& dati, QString* error) {
  QString motivo;
  const QByteArray pdf = foglio_pdf(dati, &motivo);
  if (pdf.isEmpty()) {
    if (error) *error = QStringLiteral("Cannot make the sheet %1: %2").arg(file, motivo);
    return false;
  }
  if (write_whole_file(file, pdf, &motivo)) return true;
  if (error) *error = QStringLiteral("Cannot write %1: %2").arg(file, motivo);
  return false;
}

}  // namespace quorvex
