// What quorvex-calc draws, under the names its modes call: the chart as PNG or SVG, the pictures of a year,
// the sheets, and the application and fonts a run with pictures starts with. Each forwards to the pictures'
// module (pictures/module.h), which the start loads for a run that asks for a picture or a sheet; a run that
// asks for none never loads it. A module that cannot be loaded makes each of them fail with the message that
// says why, as an output that cannot be written does.
#pragma once

#include <QSize>
#include <QString>
#include <memory>
#include <string>
#include <string_view>

#include "pictures/module.h"

QT_BEGIN_NAMESPACE
class QCoreApplication;
QT_END_NAMESPACE

namespace quorvex::cli {

// The module's table, loaded at the first call; null with the reason in `errore` (which names the module's
// file) when it is missing, cannot be loaded or is of another build. Every later call gives the same answer.
const PicturesModule* pictures_module(QString* errore);

bool save_png(const QString& file, Telaio& telaio, int W, int H, std::string_view decimal_separator,
              double p_atm, const RecordingCanvas& kept, QString* error);
bool save_svg(const QString& file, Telaio& telaio, int W, int H, std::string_view decimal_separator,
              double p_atm, const RecordingCanvas& kept, QString* error);
bool salva_figure_anno(const QString& file, std::string_view formato, const FigureAnno& f, QString* error);

// A sheet to be composed, as salva_foglio takes it: what it is composed from, by reference, for the call
// that writes it (the module composes and lays it out there).
struct FoglioCorsa {
  const IntestazioneFoglio& intestazione;
  const Corsa& corsa;
};
struct FoglioAnno {
  const IntestazioneFoglio& intestazione;
  const DescrizioneAnno& descrizione;
  const RisultatoAnno& anno;
  const OreAnno& ore;
  const std::string& decimale;
};
FoglioCorsa componi_foglio(const IntestazioneFoglio& intestazione, const Corsa& corsa);
FoglioAnno componi_foglio_anno(const IntestazioneFoglio& intestazione, const DescrizioneAnno& descrizione,
                               const RisultatoAnno& anno, const OreAnno& ore, const std::string& decimale);
bool salva_foglio(const QString& file, const FoglioCorsa& foglio, QString* error);
bool salva_foglio(const QString& file, const FoglioAnno& foglio, QString* error);

// Fontconfig's set-up on a thread of its own while it lives (paint/font_warmup.h); made only once the
// module is loaded, before the application, and ended before it.
class FontWarmup {
 public:
  explicit FontWarmup(const PicturesModule& module);
  ~FontWarmup();
  FontWarmup(const FontWarmup&) = delete;
  FontWarmup& operator=(const FontWarmup&) = delete;

 private:
  const PicturesModule& module_;
  void* font_;
};

// The application of a run with pictures: QApplication when `widgets`, QGuiApplication otherwise.
std::unique_ptr<QCoreApplication> gui_application(const PicturesModule& module, int& argc, char** argv,
                                                  bool widgets);

void prepare_png_page(QSize size);
bool fonts_available(QString* reason);

}  // namespace quorvex::cli
