/*
 * Forwards each request for a picture, sheet or font check to a TavolaFigure, a table of drawing
 * functions, so the callers here need no drawing code of their own. Functions that report failure
 * look the table up on each call through tavola_o_errore. Without a table they return false and
 * draw nothing. FontWarmup and applicazione_grafica take a table the caller already holds, so it
 * must be obtained before them.
 */
#include "cli/figure.h"

#include <QCoreApplication>

namespace quorvex::cli {

namespace {

// The table, or false with the loader's reason in `error`.
const TavolaFigure* tavola_o_errore(QString* error) {
  // A local text lets callers pass a null `error`, and `error` is left untouched when the table is
  // found.
  QString motivo;
  const TavolaFigure* t = tavola_figure(&motivo);
  if (!t && error) *error = motivo;
  return t;
}

}  // namespace

bool save_png(const QString& file, Telaio& telaio, int W, int H, std::string_view decimal_separator,
              double p_atm, const RecordingCanvas& kept, QString* error) {
  const TavolaFigure* t = tavola_o_errore(error);
  // With no table, && stops before the call and `error` keeps the loader's reason.
  return t && t->salva_png(file, telaio, W, H, decimal_separator, p_atm, kept, error);
}

bool save_svg(const QString& file, Telaio& telaio, int W, int H, std::string_view decimal_separator,
              double p_atm, const RecordingCanvas& kept, QString* error) {
  const TavolaFigure* t = tavola_o_errore(error);
  return t && t->salva_svg(file, telaio, W, H, decimal_separator, p_atm, kept, error);
}

bool salva_figure_anno(const QString& file, std::string_view formato, const FigureAnno& f, QString* error) {
  const TavolaFigure* t = tavola_o_errore(error);
  return t && t->salva_figure_anno(file, formato, f, error);
}

// Draws nothing: salva_foglio later takes the parts out again, as the table's functions want them
// one by one.
FoglioCorsa componi_foglio(const IntestazioneFoglio& intestazione, const Corsa& corsa) {
  return {intestazione, corsa};
}

FoglioAnno componi_foglio_anno(const IntestazioneFoglio& intestazione, const DescrizioneAnno& descrizione,
                               const RisultatoAnno& anno, const OreAnno& ore, const std::string& decimale) {
  return {intestazione, descrizione, anno, ore, decimale};
}

bool salva_foglio(const QString& file, const FoglioCorsa& foglio, QString* error) {
  const TavolaFigure* t = tavola_o_errore(error);
  return t && t->salva_foglio(file, foglio.intestazione, foglio.corsa, error);
}

// The sheet's type picks the overload, and so salva_foglio_anno here.
bool salva_foglio(const QString& file, const FoglioAnno& foglio, QString* error) {
  const TavolaFigure* t = tavola_o_errore(error);
  return t && t->salva_foglio_anno(file, foglio.intestazione, foglio.descrizione, foglio.anno, foglio.ore,
                                   foglio.decimale, error);
}

// font_ is what avvia_font returned, kept because ferma_font needs it back.
FontWarmup::FontWarmup(const TavolaFigure& tavola) : tavola_(tavola), font_(tavola.avvia_font()) {}

FontWarmup::~FontWarmup() {
  tavola_.ferma_font(font_);
}

// The caller owns the result. Qt keeps the reference to `argc`, so it and `argv` must outlive the
// application.
std::unique_ptr<QCoreApplication> applicazione_grafica(const TavolaFigure& tavola, int& argc, char** argv,
                                                       bool widgets) {
  return std::unique_ptr<QCoreApplication>(tavola.crea_applicazione(argc, argv, widgets));
}

void prepare_png_page(QSize size) {
  // Without a table this does nothing and gives no reason; fonts_available reports it.
  if (const TavolaFigure* t = tavola_figure(nullptr)) t->prepara_pagina_png(size.width(), size.height());
}

bool fonts_available(QString* reason) {
  const TavolaFigure* t = tavola_o_errore(reason);
  return t && t->font_disponibili(reason);
}

}  // namespace quorvex::cli
