// quorvex-calc: the calculation window without a screen. It paints the window's chart once at the client size
// given, runs one "Calcola" on the seven field texts, and writes the console report to standard output byte
// for byte. Exit status: 0 when the calculation ends normally, 1 when it stops with an error (its message on
// standard error), 2 for a usage error. --results writes the results as a JSON object after a normal end.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "cli/man_page.h"
#include "comp_EP/calculation/calcolo.h"
#include "comp_EP/chart/grid.h"
#include "comp_EP/chart/recording_canvas.h"
#include "comp_EP/moist_air/moist_air.h"
#include "comp_EP/picture.h"
#include "comp_EP/regional.h"
#include "report/calc_error.h"
#include "report/output.h"

namespace {

using namespace quorvex;

constexpr int exit_ok = 0;
constexpr int exit_error = 1;
constexpr int exit_usage = 2;

struct Campo {
  const char* option;
  const char* description;
  std::string Campi::*field;
};

// The seven fields in the order of the window's Edit1 ... Edit7.
const Campo campi_cli[] = {
    {"occupanti", "Edit1: number of occupants.", &Campi::Edit1},
    {"t-esterna",
     "Edit2: outdoor temperature [\xC2\xB0"
     "C].",
     &Campi::Edit2},
    {"ur-esterna", "Edit3: outdoor relative humidity [%].", &Campi::Edit3},
    {"u-medio", "Edit4: mean envelope transmittance [W/(m2 K)].", &Campi::Edit4},
    {"sup-disp", "Edit5: dispersing envelope area [m2].", &Campi::Edit5},
    {"rad-sol", "Edit6: solar gain entering the room [W].", &Campi::Edit6},
    {"altre-fonti", "Edit7: power of other internal sources [W].", &Campi::Edit7},
};

const char* const descrizione =
    "Quorvex calculation without a window: paints the calculation window's Mollier chart once at the client\n"
    "size given, runs one \"Calcola\" on the seven field texts and writes the console report to standard\n"
    "output, byte for byte as the window's console shows it (CR LF line ends).\n"
    "\n"
    "Each field option is the text typed into the window's field, converted with the decimal separator of\n"
    "the user's locale (LC_ALL / LC_NUMERIC / LANG). A field not given keeps its initial text (\"Edit1\" "
    "...\n"
    "\"Edit7\") and fails its conversion exactly as in the window.\n"
    "\n"
    "Exit status: 0 when the calculation ends normally; 1 when it stops with an error, whose message goes "
    "to\n"
    "standard error (the report lines already written stay on standard output); 2 for a usage error.\n"
    "\n"
    "Pictures (--png, --svg) show the window's client area after the calculation: white background, the\n"
    "chart grid, then what the calculation drew. They are written also when the calculation stops with an\n"
    "error, with what was drawn until then. --ops lists the drawing operations as text: a line \"# paint\",\n"
    "the operations of the paint, a line \"# calcola\" and the operations of the calculation, one per line:\n"
    "pen R G B | style solid | style dot | move X Y | line X Y | ellipse X1 Y1 X2 Y2 | text X Y ESC STRING\n"
    "(ESC: the text's rotation in tenths of a degree, 0 for horizontal).\n"
    "\n"
    "--results writes a JSON object, only when the calculation ends normally (on an error no file is\n"
    "written and an existing one stays as it was). Units are part of the key names (_C degrees Celsius,\n"
    "_kg_kg kg/kg, _kJ_kg kJ/kg, _kg_s kg/s, _kW, _W, _frac a fraction). Keys: \"input\" (the fields as\n"
    "converted: n_occupanti, taex_C, ur_est_frac, U_medio_W_m2K, sup_disp_m2, rad_sol_W, Q_int_W, the last\n"
    "being Edit7 plus 65 W per occupant), pot_inst_neg_kW, pot_inst_pos_kW, and for the current condition\n"
    "\"regime\" (estivo, invernale or intermedio), \"ciclo\" (estivo or invernale), portata_ve_kg_s,\n"
    "portata_tot_kg_s, carico_sens_W, pot_BC_W, pot_BF_W, EP_BC_W, EP_BF_W, EPill_W and \"stati\": the air\n"
    "states E, A, I, M, 1, 2 of its cycle, each with t_C, x_kg_kg, h_kJ_kg. The temperature of M, and of I,\n"
    "1 and 2 after a winter cycle, follows from h and x. Numbers carry full double precision.\n"
    "\n"
    "Example:\n"
    "  quorvex-calc --occupanti 2 --t-esterna 30 --ur-esterna 60 --u-medio 0.5 --sup-disp 100 \\\n"
    "               --rad-sol 300 --altre-fonti 0 --png chart.png --results results.json";

// The largest client side accepted, so that a picture stays within what an image can hold.
constexpr int max_lato = 16384;

// "WxH": 1 to 6 ASCII digits a side, ASCII white space (space, tab, line feed, vertical tab, form feed,
// carriage return) allowed around each number; sides from 1 to max_lato. Read by hand because it runs at
// every start, where compiling a regular expression would cost more than the whole calculation.
std::optional<std::pair<int, int>> leggi_dimensione(const QString& text) {
  const auto spazio = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
  qsizetype i = 0;
  const qsizetype n = text.size();
  // One side and the white space around it; -1 unless it has 1 to 6 digits.
  const auto lato = [&] {
    while (i < n && spazio(text[i].unicode())) ++i;
    int value = 0;
    int digits = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits)
      value = value * 10 + (text[i].unicode() - u'0');
    while (i < n && spazio(text[i].unicode())) ++i;
    return digits >= 1 && digits <= 6 ? value : -1;
  };
  const int w = lato();
  if (w < 0 || i == n || (text[i] != u'x' && text[i] != u'X')) return std::nullopt;
  ++i;
  const int h = lato();
  if (h < 0 || i != n) return std::nullopt;
  if (w < 1 || h < 1 || w > max_lato || h > max_lato) return std::nullopt;
  return std::make_pair(w, h);
}

QJsonObject stato(double t, double x, double h) {
  return QJsonObject{
      {QStringLiteral("t_C"), t}, {QStringLiteral("x_kg_kg"), x}, {QStringLiteral("h_kJ_kg"), h}};
}

// The results of a calculation that ended normally: the inputs as converted, the installed powers and the
// current condition with the air states of its cycle.
QJsonObject risultati(const Calcolo& c) {
  const QJsonObject input{
      {QStringLiteral("n_occupanti"), c.n_occupanti},
      {QStringLiteral("taex_C"), c.taex},
      {QStringLiteral("ur_est_frac"), c.ur_est_mese[c.mese]},
      {QStringLiteral("U_medio_W_m2K"), c.U_medio},
      {QStringLiteral("sup_disp_m2"), c.sup_disp},
      {QStringLiteral("rad_sol_W"), c.rad_sol},
      {QStringLiteral("Q_int_W"), c.Q_int},
  };
  // The summer cycle computes tI, t1 and t2 with their states. The winter cycle may move I along the room
  // process line after tI and leaves t1 and t2 as an earlier case set them: there, as for M, the
  // temperatures follow from h and x.
  const bool estivo = c.ciclo() == "estivo";
  const QJsonObject stati{
      {QStringLiteral("E"), stato(c.taex, c.xE, c.hE)},
      {QStringLiteral("A"), stato(c.tA, c.xA, c.hA)},
      {QStringLiteral("I"), stato(estivo ? c.tI : t_hx(c.hI, c.xI), c.xI, c.hI)},
      {QStringLiteral("M"), stato(t_hx(c.hM, c.xM), c.xM, c.hM)},
      {QStringLiteral("1"), stato(estivo ? c.t1 : t_hx(c.h1, c.x1), c.x1, c.h1)},
      {QStringLiteral("2"), stato(estivo ? c.t2 : t_hx(c.h2, c.x2), c.x2, c.h2)},
  };
  return QJsonObject{
      {QStringLiteral("program"), QStringLiteral("quorvex-calc")},
      {QStringLiteral("version"), QStringLiteral(QUORVEX_VERSION)},
      {QStringLiteral("input"), input},
      {QStringLiteral("pot_inst_neg_kW"), c.pot_inst_neg},
      {QStringLiteral("pot_inst_pos_kW"), c.pot_inst_pos},
      {QStringLiteral("regime"),
       QString::fromLatin1(c.regime().data(), static_cast<qsizetype>(c.regime().size()))},
      {QStringLiteral("ciclo"),
       QString::fromLatin1(c.ciclo().data(), static_cast<qsizetype>(c.ciclo().size()))},
      {QStringLiteral("portata_ve_kg_s"), c.portata_ve},
      {QStringLiteral("portata_tot_kg_s"), c.portata_tot},
      {QStringLiteral("carico_sens_W"), c.carico_sens},
      {QStringLiteral("pot_BC_W"), c.pot_BC},
      {QStringLiteral("pot_BF_W"), c.pot_BF},
      {QStringLiteral("EP_BC_W"), c.EP_BC},
      {QStringLiteral("EP_BF_W"), c.EP_BF},
      {QStringLiteral("EPill_W"), c.EPill},
      {QStringLiteral("stati"), stati},
  };
}

void errore(const QString& message) {
  std::fprintf(stderr, "quorvex-calc: %s\n", qPrintable(message));
}

// Qt's own diagnostics (a missing runtime directory, font notes) are not part of this tool's interface:
// standard error carries only its messages. Qt's fatal errors still end the process.
void filtra_messaggi_qt(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) errore(message);
}

bool chiede_immagine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a.starts_with("--png") || a.starts_with("--svg")) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away (| head) must give the report's I/O error, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  qInstallMessageHandler(filtra_messaggi_qt);

  // Pictures need the font machinery of a GUI application; without them the lighter core one suffices.
  std::unique_ptr<QCoreApplication> app;
  if (chiede_immagine(argc, argv)) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(argc, argv);
  } else {
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  QCoreApplication::setApplicationName(QStringLiteral("quorvex-calc"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QUORVEX_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromUtf8(descrizione));
  const QCommandLineOption help_option = parser.addHelpOption();
  const QCommandLineOption version_option = parser.addVersionOption();
  const QCommandLineOption size_option(
      QStringLiteral("size"), QStringLiteral("Client size of the calculation window (default 748x761)."),
      QStringLiteral("WxH"), QStringLiteral("748x761"));
  const QCommandLineOption png_option(
      QStringLiteral("png"), QStringLiteral("Write the window's picture as PNG."), QStringLiteral("FILE"));
  const QCommandLineOption svg_option(
      QStringLiteral("svg"), QStringLiteral("Write the window's picture as SVG."), QStringLiteral("FILE"));
  const QCommandLineOption ops_option(
      QStringLiteral("ops"), QStringLiteral("Write the drawing operations as text."), QStringLiteral("FILE"));
  parser.addOption(size_option);
  parser.addOption(png_option);
  parser.addOption(svg_option);
  const QCommandLineOption results_option(QStringLiteral("results"),
                                          QStringLiteral("Write the results as JSON after a normal end."),
                                          QStringLiteral("FILE"));
  // The manual page is this help text laid out for man; the build writes it from here.
  QCommandLineOption man_option(QStringLiteral("man"), QStringLiteral("Print the manual page (roff)."));
  man_option.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOption(ops_option);
  parser.addOption(results_option);
  parser.addOption(man_option);
  std::vector<QCommandLineOption> field_options;
  for (const Campo& c : campi_cli) {
    field_options.emplace_back(QString::fromLatin1(c.option), QString::fromUtf8(c.description),
                               QStringLiteral("T"));
    parser.addOption(field_options.back());
  }

  if (!parser.parse(QCoreApplication::arguments())) {
    errore(parser.errorText());
    std::fprintf(stderr, "Try 'quorvex-calc --help' for more information.\n");
    return exit_usage;
  }
  if (parser.isSet(help_option)) {
    std::fputs(qPrintable(parser.helpText()), stdout);
    return std::fflush(stdout) == 0 ? exit_ok : exit_error;
  }
  if (parser.isSet(man_option)) {
    const std::string page =
        man_page("quorvex-calc", parser.helpText().toStdString(), QUORVEX_VERSION, QUORVEX_RELEASE_DATE);
    std::fputs(page.c_str(), stdout);
    return std::fflush(stdout) == 0 ? exit_ok : exit_error;
  }
  if (parser.isSet(version_option)) {
    std::printf("quorvex-calc %s\n", QUORVEX_VERSION);
    return std::fflush(stdout) == 0 ? exit_ok : exit_error;
  }
  if (!parser.positionalArguments().isEmpty()) {
    errore(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    std::fprintf(stderr, "Try 'quorvex-calc --help' for more information.\n");
    return exit_usage;
  }
  const auto dimensione = leggi_dimensione(parser.value(size_option));
  if (!dimensione) {
    errore(QStringLiteral("invalid --size '%1': expected WxH with sides from 1 to %2")
               .arg(parser.value(size_option))
               .arg(max_lato));
    return exit_usage;
  }
  const auto [W, H] = *dimensione;

  Campi campi;
  for (std::size_t i = 0; i < field_options.size(); ++i) {
    if (parser.isSet(field_options[i]))
      campi.*(campi_cli[i].field) = parser.value(field_options[i]).toStdString();
  }

  const Separators separatori = separatori_regionali();
  Telaio telaio;
  // The window's paint, recorded for --ops. Its other effects (the frame, p_atm) are set again by the
  // calculation itself, so without --ops it would be work that nothing sees; the pictures paint their own.
  RecordingCanvas paint;
  if (parser.isSet(ops_option)) FormPaint(telaio, paint, W, H, separatori.decimal);

  FdSink stdout_sink(1);
  Output out(stdout_sink);
  Calcolo calcolo(telaio, out);
  RecordingCanvas disegno;
  int status = exit_ok;
  try {
    calcolo.calcolaClick(campi, W, H, separatori, disegno);
  } catch (const ErroreCampo& e) {
    // The option that carried the refused text, before the conversion's own message.
    const bool noto = e.campo() >= 0 && e.campo() < static_cast<int>(std::size(campi_cli));
    errore(noto ? QStringLiteral("--%1: %2")
                      .arg(QLatin1String(campi_cli[e.campo()].option), QString::fromUtf8(e.what()))
                : QString::fromUtf8(e.what()));
    status = exit_error;
  } catch (const std::exception& e) {
    errore(QString::fromUtf8(e.what()));
    status = exit_error;
  }

  QString problema;
  if (parser.isSet(ops_option)) {
    std::string testo = "# paint\n";
    int escapement = 0;
    paint.append_text(testo, escapement);
    testo += "# calcola\n";
    disegno.append_text(testo, escapement);
    if (!write_whole_file(parser.value(ops_option), QByteArray::fromStdString(testo), &problema)) {
      errore(QStringLiteral("cannot write %1: %2").arg(parser.value(ops_option), problema));
      status = exit_error;
    }
  }
  if (parser.isSet(png_option) &&
      !save_png(parser.value(png_option), telaio, W, H, separatori.decimal, disegno, &problema)) {
    errore(problema);
    status = exit_error;
  }
  if (parser.isSet(svg_option) &&
      !save_svg(parser.value(svg_option), telaio, W, H, separatori.decimal, disegno, &problema)) {
    errore(problema);
    status = exit_error;
  }
  if (parser.isSet(results_option) && status == exit_ok) {
    const QJsonObject r = risultati(calcolo);
    if (!write_whole_file(parser.value(results_option), QJsonDocument(r).toJson(QJsonDocument::Indented),
                          &problema)) {
      errore(QStringLiteral("cannot write %1: %2").arg(parser.value(results_option), problema));
      status = exit_error;
    }
  }
  return status;
}
