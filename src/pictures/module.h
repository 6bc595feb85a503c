// The pictures' module: everything quorvex-calc draws (the chart as PNG and SVG, the pictures of a year, the
// calculation sheets) and the application objects that drawing needs, in a shared library of its own,
// quorvex-pictures.so. A run that draws nothing never loads it, and so never loads Qt Gui, Widgets, Svg,
// Print Support, Charts, fontconfig or zlib: it starts as a Qt Core program does. The program and the module
// meet only in this table of functions, which the module hands out through quorvex_pictures_module(); the
// calculation, the files and their state (the temporary files a signal removes, the deferred checks) stay
// the program's alone, and the module calls them there.
#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/calculation/corsa.h"
#include "core/chart/frame.h"
#include "core/chart/recording_canvas.h"
#include "core/year/anno.h"
#include "files/year_out.h"
#include "paint/ore_anno.h"
#include "sheet/intestazione.h"

QT_BEGIN_NAMESPACE
class QCoreApplication;
QT_END_NAMESPACE

namespace quorvex {

// The module's file name, beside the program in the build tree and in the library folder once installed.
inline constexpr char pictures_module_file[] = "quorvex-pictures.so";

struct PicturesModule {
  // The program checks both before it calls anything: a module of another build is refused, not called.
  std::size_t size;     // sizeof(PicturesModule) where the module was built
  const char* version;  // the program version the module was built for

  // The application a run with pictures needs: a QApplication when `widgets` (Qt Charts draws through Qt
  // Widgets' scene), a QGuiApplication otherwise. `argc` must outlive it.
  QCoreApplication* (*make_application)(int& argc, char** argv, bool widgets);
  // Fontconfig's set-up on a thread of its own, from before the application is made until end_font_warmup.
  void* (*start_font_warmup)();
  void (*end_font_warmup)(void* font);
  // The white page of the next PNG of W x H pixels, made ahead while the fonts are being set up.
  void (*prepare_png_page)(int W, int H);
  // True when a font draws text; otherwise `motivo` says what to install.
  bool (*fonts_available)(QString* motivo);

  // The chart as PNG or SVG, written whole or not at all; false with a readable message.
  bool (*save_png)(const QString& file, Telaio& telaio, int W, int H, std::string_view decimale, double p_atm,
                   const RecordingCanvas& disegno, QString* errore);
  bool (*save_svg)(const QString& file, Telaio& telaio, int W, int H, std::string_view decimale, double p_atm,
                   const RecordingCanvas& disegno, QString* errore);
  // The pictures of a year as "png" or "svg".
  bool (*salva_figure_anno)(const QString& file, std::string_view formato, const FigureAnno& figure,
                            QString* errore);
  // The sheet of a "Calcola" that ended, and that of a room's year, as PDF.
  bool (*salva_foglio)(const QString& file, const IntestazioneFoglio& intestazione, const Corsa& corsa,
                       QString* errore);
  bool (*salva_foglio_anno)(const QString& file, const IntestazioneFoglio& intestazione,
                            const DescrizioneAnno& descrizione, const RisultatoAnno& anno, const OreAnno& ore,
                            const std::string& decimale, QString* errore);
};

}  // namespace quorvex

// The one symbol the program looks up in the module.
extern "C" const quorvex::PicturesModule* quorvex_pictures_module();
