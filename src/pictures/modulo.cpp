// The pictures' module's table: each entry is the drawing function of paint/ or sheet/ that the program
// would otherwise call directly.
#include "pictures/modulo.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSize>

#include "paint/font_warmup.h"
#include "paint/picture.h"
#include "paint/year_pictures.h"
#include "sheet/contenuto.h"
#include "sheet/sheet.h"

namespace quorvex {
namespace {

// Wraps the making of the Qt application, the font warm-up, the PNG page and the two sheets in
// free functions, then lists them with the direct drawing functions in one constant table reached
// through a single exported function.
QCoreApplication* crea_applicazione(int& argc, char** argv, bool widgets) {
  // Qt keeps references to argc and argv, so both must outlive the object returned, which the
  // caller owns.
  if (widgets) return new QApplication(argc, argv);
  return new QGuiApplication(argc, argv);
}

// The caller holds the warm-up as an opaque pointer and must hand it to ferma_font once.
void* avvia_font() {
  return new FontWarmup;
}

void ferma_font(void* font) {
  delete static_cast<FontWarmup*>(font);
}

void prepara_pagina_png(int W, int H) {
  prepare_png_page(QSize(W, H));
}

bool salva_foglio_corsa(const QString& file, const IntestazioneFoglio& intestazione, const Corsa& corsa,
                        QString* errore) {
  // The composed sheet is a temporary that lives until salva_foglio returns, whose result and
  // message pass through unchanged.
  return salva_foglio(file, componi_foglio(intestazione, corsa), errore);
}

bool salva_foglio_anno(const QString& file, const IntestazioneFoglio& intestazione,
                       const DescrizioneAnno& descrizione, const RisultatoAnno& anno, const OreAnno& ore,
                       const std::string& decimale, QString* errore) {
  return salva_foglio(file, componi_foglio_anno(intestazione, descrizione, anno, ore, decimale), errore);
}

// Being constexpr, the table is ready as soon as the library is loaded, with no start-up code to
// run first.
constexpr TavolaFigure tavola{
    .dimensione = sizeof(TavolaFigure),
    .versione = QUORVEX_VERSION,
    .crea_applicazione = crea_applicazione,
    .avvia_font = avvia_font,
    .ferma_font = ferma_font,
    .prepara_pagina_png = prepara_pagina_png,
    .font_disponibili = fonts_available,
    .salva_png = save_png,
    .salva_svg = save_svg,
    .salva_figure_anno = salva_figure_anno,
    .salva_foglio = salva_foglio_corsa,
    .salva_foglio_anno = salva_foglio_anno,
};

}  // namespace
}  // namespace quorvex

extern "C" const quorvex::TavolaFigure* quorvex_tavola_figure() {
  // The table has static storage: the pointer must not be freed and holds only while the library
  // stays loaded.
  return &quorvex::tavola;
}
