/*
 * Forwards drawing calls through the function table that pictures_module returns. The calls that
 * report errors fetch the table first and return false without it. A sheet takes two steps:
 * componi_foglio bundles references, and salva_foglio unpacks them for the module. FontWarmup and
 * gui_application take the table by reference, so their caller must already hold one.
 */
#include "cli/pictures.h"

#include <QCoreApplication>

namespace quorvex::cli {

namespace {

// The table, or false with the loader's reason in `error`.
const PicturesModule* module_or_error(QString* error) {
  // A local text lets `error` be null, and leaves the caller's text untouched when the table is
  // there.
  QString motivo;
  const PicturesModule* t = pictures_module(&motivo);
  if (!t && error) *error = motivo;
  return t;
}

}  // namespace

bool save_png(const QString& file, Telaio& telaio, int W, int H, std::string_view decimal_separator,
              double p_atm, const RecordingCanvas& kept, QString* error) {
  const PicturesModule* t = module_or_error(error);
  // Without a table, && stops here and `error` keeps the loader's reason.
  return t && t->save_png(file, telaio, W, H, decimal_separator, p_atm, kept, error);
}

bool save_svg(const QString& file, Telaio& telaio, int W, int H, std::string_view decimal_separator,
              double p_atm, const RecordingCanvas& kept, QString* error) {
  const PicturesModule* t = module_or_error(error);
  return t && t->save_svg(file, telaio, W, H, decimal_separator, p_atm, kept, error);
}

bool salva_figure_anno(const QString& file, std::string_view formato, const FigureAnno& f, QString* error) {
  const PicturesModule* t = module_or_error(error);
  return t && t->salva_figure_anno(file, formato, f, error);
}

FoglioCorsa componi_foglio(const IntestazioneFoglio& intestazione, const Corsa& corsa) {
  // Nothing is copied: both arguments must outlive the salva_foglio call that reads them.
  return {intestazione, corsa};
}

FoglioAnno componi_foglio_anno(const IntestazioneFoglio& intestazione, const DescrizioneAnno& descrizione,
                               const RisultatoAnno& anno, const OreAnno& ore, const std::string& decimale) {
  return {intestazione, descrizione, anno, ore, decimale};
}

bool salva_foglio(const QString& file, const FoglioCorsa& foglio, QString* error) {
  const PicturesModule* t = module_or_error(error);
  return t && t->salva_foglio(file, foglio.intestazione, foglio.corsa, error);
}

bool salva_foglio(const QString& file, const FoglioAnno& foglio, QString* error) {
  const PicturesModule* t = module_or_error(error);
  return t && t->salva_foglio_anno(file, foglio.intestazione, foglio.descrizione, foglio.anno, foglio.ore,
                                   foglio.decimale, error);
}

FontWarmup::FontWarmup(const PicturesModule& module) : module_(module), font_(module.start_font_warmup()) {}

FontWarmup::~FontWarmup() {
  // The handle goes back to the table that made it, so the module must outlive this object.
  module_.end_font_warmup(font_);
}

std::unique_ptr<QCoreApplication> gui_application(const PicturesModule& module, int& argc, char** argv,
                                                  bool widgets) {
  // The caller owns the application; Qt needs `argc` and `argv` to stay valid as long as it lives.
  return std::unique_ptr<QCoreApplication>(module.make_application(argc, argv, widgets));
}

void prepare_png_page(QSize size) {
  // Without a table this does nothing and reports nothing; a later save_png gives the reason.
  if (const PicturesModule* t = pictures_module(nullptr)) t->prepare_png_page(size.width(), size.height());
}

bool fonts_available(QString* reason) {
  const PicturesModule* t = module_or_error(reason);
  return t && t->fonts_available(reason);
}

}  // namespace quorvex::cli
