// The sheet's layout: blocks of text and the chart, placed down the page in reading order; a block that does
// not fit where it falls starts the next page. The whole document is laid out first, so that every page can
// say how many pages there are, then painted. Lengths are in the device's units (its dots), derived from
// millimetres and points at the device's resolution, so a printer and the PDF writer lay out alike.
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
#include <functional>
#include <memory>

#include "core/chart/frame.h"
#include "files/file_write.h"
#include "paint/picture.h"
#include "paint/reproducible.h"

namespace quorvex {

namespace {

// The band at the bottom of the client area holds the fields and the window's own results table, not the
// chart: the chart and its scales lie above it.
constexpr int kBandaCampi = 200;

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
  QFont testo = carattere(QStringLiteral("DejaVu Sans"), 8.5);
  QFont etichetta = carattere(QStringLiteral("DejaVu Sans"), 8.5, true);
  QFont piccolo = carattere(QStringLiteral("DejaVu Sans"), 7.5);
  QFont mono = carattere(QStringLiteral("DejaVu Sans Mono"), 7);
};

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
  // first line). A block taller than a page goes on a page of its own, overflowing its bottom.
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
    pagine_.emplace_back();
    y_ = area_.top();
  }
  const std::vector<std::vector<Pezzo>>& pagine() const { return pagine_; }

 private:
  QRectF area_;
  double y_;
  std::vector<std::vector<Pezzo>> pagine_;
};

class Impaginazione {
 public:
  Impaginazione(const QPaintDevice& device, const DatiFoglio& dati) : dev_(device), dati_(dati) {
    mm_ = device.logicalDpiY() / 25.4;
    const QRectF pagina(0, 0, device.width(), device.height());
    piede_ = 7 * mm_;
    corpo_ = pagina.adjusted(0, 0, 0, -piede_);
    pagina_ = pagina;
  }

  const std::vector<std::vector<Pezzo>>& componi() {
    Impaginatore imp(corpo_);
    titolo(imp);
    sezione(imp, QStringLiteral("Dati di ingresso"));
    tabella(imp, dati_.ingressi, 2);
    sezione(imp, QStringLiteral("Parametri di progetto"));
    tabella(imp, dati_.parametri, 2);
    bool diversi = false;
    for (const VoceFoglio& v : dati_.parametri) diversi = diversi || !v.nota.isEmpty();
    if (diversi) {
      riga_di_testo(imp, QStringLiteral("* diverso dal valore predefinito, indicato tra parentesi"),
                    c_.piccolo);
    }
    grafico(imp);
    sezione(imp, QStringLiteral("Stati dell'aria"), dati_.stati.size() + 1);
    stati(imp);
    sezione(imp, QStringLiteral("Risultati"), dati_.risultati.size());
    tabella(imp, dati_.risultati, 1);
    appendice(imp);
    pagine_ = imp.pagine();
    return pagine_;
  }

  // The room and "n / N" at the foot of every page; a room's name too long for the line is shortened there
  // (the title block has it whole).
  void cornice(QPainter& p, int n, int N) const {
    const QFontMetricsF fm(c_.piccolo, &dev_);
    const double y = pagina_.bottom() - piede_ + 2 * mm_;
    p.setPen(QPen(Qt::black, 0.2 * mm_));
    p.drawLine(QPointF(pagina_.left(), y), QPointF(pagina_.right(), y));
    p.setFont(c_.piccolo);
    const QRectF riga(pagina_.left(), y + 0.8 * mm_, pagina_.width(), fm.height());
    const QString pagine = QStringLiteral("%1 / %2").arg(n).arg(N);
    const double largo_pagine = fm.horizontalAdvance(pagine) + 4 * mm_;
    const QString stanza =
        QStringLiteral("Stanza: %1").arg(dati_.stanza.isEmpty() ? trattino() : dati_.stanza);
    p.drawText(riga.adjusted(0, 0, -largo_pagine, 0), Qt::AlignLeft | Qt::AlignTop,
               fm.elidedText(stanza, Qt::ElideRight, riga.width() - largo_pagine));
    p.drawText(riga, Qt::AlignRight | Qt::AlignTop, pagine);
  }

 private:
  static QString trattino() { return QStringLiteral("\u2014"); }

  double altezza(const QFont& f) const { return QFontMetricsF(f, &dev_).height(); }

  // A heading kept on one page with the `righe` table lines below it (a short table stays whole).
  void sezione(Impaginatore& imp, const QString& testo, std::size_t righe = 1) {
    imp.spazio(4 * mm_);
    const double h = altezza(c_.sezione) + 1.5 * mm_;
    const QFont f = c_.sezione;
    const double mm = mm_;
    imp.metti(
        h,
        [testo, f, mm](QPainter& p, const QRectF& r) {
          p.setFont(f);
          p.setPen(Qt::black);
          p.drawText(r.adjusted(0, 0, 0, -1.5 * mm), Qt::AlignLeft | Qt::AlignBottom, testo);
          p.setPen(QPen(Qt::black, 0.25 * mm));
          p.drawLine(QPointF(r.left(), r.bottom() - 0.7 * mm), QPointF(r.right(), r.bottom() - 0.7 * mm));
        },
        righe * riga_tabella());
  }

  double riga_tabella() const { return altezza(c_.testo) + 1.2 * mm_; }

  void riga_di_testo(Impaginatore& imp, const QString& testo, const QFont& f) {
    imp.metti(altezza(f) + 1 * mm_, [testo, f](QPainter& p, const QRectF& r) {
      p.setFont(f);
      p.setPen(Qt::black);
      p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, testo);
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
    constexpr int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere;
    const QFontMetricsF fe(c_.etichetta, &dev_);
    const QFontMetricsF fv(c_.testo, &dev_);
    const double larghezza_etichetta = 33 * mm_;
    for (const auto& [da, a] : righe) {
      const auto riga = std::vector(voci.begin() + da, voci.begin() + a + 1);
      // A single item has the whole width.
      const double largo = riga.size() == 1 ? corpo_.width() : colonna;
      double h = fe.height();
      for (const auto& v : riga) {
        const QRectF spazio(0, 0, largo - larghezza_etichetta, 1e9);
        h = std::max(h, fv.boundingRect(spazio, flags, v.second).height());
      }
      const QFont fl = c_.etichetta, ftx = c_.testo;
      const double mm = mm_;
      imp.metti(h + 1.5 * mm_, [riga, largo, larghezza_etichetta, fl, ftx, mm](QPainter& p, const QRectF& r) {
        p.setPen(Qt::black);
        for (std::size_t j = 0; j < riga.size(); ++j) {
          const double x = r.left() + j * (largo + 6 * mm);
          p.setFont(fl);
          p.drawText(QRectF(x, r.top(), larghezza_etichetta, r.height()), Qt::AlignLeft | Qt::AlignTop,
                     riga[j].first);
          p.setFont(ftx);
          p.drawText(QRectF(x + larghezza_etichetta, r.top(), largo - larghezza_etichetta, r.height()), flags,
                     riga[j].second);
        }
      });
    }
  }

  // Name, value (right-aligned), unit and note, in `colonne` columns read down then across.
  void tabella(Impaginatore& imp, const std::vector<VoceFoglio>& voci, int colonne) {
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
    const std::size_t righe = (voci.size() + colonne - 1) / colonne;
    const QFont f = c_.testo;
    const double h = riga_tabella();
    for (std::size_t i = 0; i < righe; ++i) {
      std::vector<VoceFoglio> riga;
      for (int c = 0; c < colonne; ++c) {
        const std::size_t k = c * righe + i;
        if (k < voci.size()) riga.push_back(voci[k]);
      }
      imp.metti(h, [=](QPainter& p, const QRectF& r) {
        p.setFont(f);
        p.setPen(Qt::black);
        const QFontMetricsF m(f, p.device());
        const int centro = Qt::AlignVCenter | Qt::TextSingleLine;
        for (std::size_t c = 0; c < riga.size(); ++c) {
          const VoceFoglio& v = riga[c];
          double x = r.left() + c * (colonna + spazio_colonne);
          p.drawText(QRectF(x, r.top(), largo_nome, r.height()), Qt::AlignLeft | centro,
                     m.elidedText(v.nome, Qt::ElideRight, largo_nome));
          x += largo_nome + gap;
          p.drawText(QRectF(x, r.top(), largo_valore, r.height()), Qt::AlignRight | centro, v.valore);
          x += largo_valore + gap;
          p.drawText(QRectF(x, r.top(), largo_unita, r.height()), Qt::AlignLeft | centro, v.unita);
          x += largo_unita + gap;
          if (!v.nota.isEmpty())
            p.drawText(QRectF(x, r.top(), largo_nota, r.height()), Qt::AlignLeft | centro, v.nota);
        }
      });
    }
  }

  void grafico(Impaginatore& imp) {
    const int alto = dati_.H - kBandaCampi;
    if (dati_.W <= 0 || alto <= 0) return;  // a client area this small has no chart
    imp.spazio(4 * mm_);
    // Across the page; a client area so tall that the chart would not fit a page is narrowed to fit it.
    const double scala = std::min(corpo_.width() / dati_.W, corpo_.height() / alto);
    const DatiFoglio* d = &dati_;
    const double mm = mm_;
    imp.metti(alto * scala, [d, alto, scala, mm](QPainter& p, const QRectF& pezzo) {
      const QRectF r(pezzo.left() + (pezzo.width() - d->W * scala) / 2, pezzo.top(), d->W * scala,
                     pezzo.height());
      p.save();
      p.translate(r.topLeft());
      p.scale(scala, scala);
      p.setClipRect(QRectF(0, 0, d->W, alto));
      // A frame of its own: the sheet's chart never moves the window's.
      Telaio telaio;
      paint_client_area(p, telaio, d->W, d->H, d->decimale, d->disegno);
      p.restore();
      p.setPen(QPen(Qt::black, 0.2 * mm));
      p.setBrush(Qt::NoBrush);
      p.drawRect(r);
    });
  }

  void stati(Impaginatore& imp) {
    const QStringList intestazione = {QStringLiteral("Stato"),    QStringLiteral("t [\u00B0C]"),
                                      QStringLiteral("x [g/kg]"), QStringLiteral("h [kJ/kg]"),
                                      QStringLiteral("UR [%]"),   QStringLiteral("t rugiada [\u00B0C]")};
    const double h = riga_tabella();
    const double colonna = corpo_.width() / intestazione.size();
    const auto riga = [&](const QStringList& celle, const QFont& f) {
      imp.metti(h, [celle, f, colonna](QPainter& p, const QRectF& r) {
        p.setFont(f);
        p.setPen(Qt::black);
        for (int c = 0; c < celle.size(); ++c) {
          // The state's name to the left, the numbers right-aligned under their headings.
          const QRectF cella(r.left() + c * colonna, r.top(), colonna - (c == 0 ? 0 : colonna * 0.15),
                             r.height());
          p.drawText(cella, (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, celle[c]);
        }
      });
    };
    riga(intestazione, c_.etichetta);
    for (const StatoFoglio& s : dati_.stati) riga({s.nome, s.t, s.x, s.h, s.ur, s.t_rug}, c_.testo);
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
