// The pictures' module's table: each entry is the drawing function of paint/ or sheet/ that the program
// would otherwise call directly.
#include "pictures/module.h"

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

// Adapters fit the drawing classes and functions to the plain signatures of a constant table of
// function pointers, whose address one exported function hands out. Some entries point straight at
// a drawing function, while others first build a size, hide a type behind void* or compose a
// sheet. No state is kept here between calls, so the caller holds the objects made and gives the
// warm-up back to be ended.
QCoreApplication* make_application(int& argc, char** argv, bool widgets) {
  if (widgets) return new QApplication(argc, argv);
  return new QGuiApplication(argc, argv);
}

void* start_font_warmup() {
  return new FontWarmup;
}

void end_font_warmup(void* font) {
  // The cast must name the type start_font_warmup allocated: deleting a void* would run no
  // destructor. Null does nothing.
  delete static_cast<FontWarmup*>(font);
}

void prepare_png_page_of(int W, int H) {
  prepare_png_page(QSize(W, H));
}

bool salva_foglio_corsa(const QString& file, const IntestazioneFoglio& intestazione, const Corsa& corsa,
                        QString* errore) {
  return salva_foglio(file, componi_foglio(intestazione, corsa), errore);
}

bool salva_foglio_anno(const QString& file, const IntestazioneFoglio& intestazione,
                       const DescrizioneAnno& descrizione, const RisultatoAnno& anno, const OreAnno& ore,
                       const std::string& decimale, QString* errore) {
  return salva_foglio(file, componi_foglio_anno(intestazione, descrizione, anno, ore, decimale), errore);
}

// Designated initializers must follow the struct's field order, and a function left out would be a
// null pointer.
constexpr PicturesModule module_table{
    .size = sizeof(PicturesModule),
    .version = QUORVEX_VERSION,
    .make_application = make_application,
    .start_font_warmup = start_font_warmup,
    .end_font_warmup = end_font_warmup,
    .prepare_png_page = prepare_png_page_of,
    .fonts_available = fonts_available,
    .save_png = save_png,
    .save_svg = save_svg,
    .salva_figure_anno = salva_figure_anno,
    .salva_foglio = salva_foglio_corsa,
    .salva_foglio_anno = salva_foglio_anno,
};

}  // namespace
}  // namespace quorvex

// C linkage keeps the name unmangled, so a lookup by plain string finds it.
extern "C" const quorvex::PicturesModule* quorvex_pictures_module() {
  return &quorvex::module_table;
}
