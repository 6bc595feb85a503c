/*
 * Settles the name and format of a picture to save: a name typed without a suffix takes that of
 * the chosen filter, and the suffix alone then decides the format.
 */
#include "comp_EP/file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace quorvex {

QString with_suffix(QString file, const QString& suffix) {
  // A cancelled dialog's empty name stays empty, so it never becomes a bare ".png"; "grafico.v2"
  // already has a suffix and is left alone.
  if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty()) file += suffix;
  return file;
}

QString picture_file_dialog(QWidget* parent, const QString& title, const QString& proposed) {
  QString filter;
  const QString file = QFileDialog::getSaveFileName(
      parent, title, proposed, QStringLiteral("PNG (*.png);;SVG (*.svg);;PDF (*.pdf)"), &filter);
  return picture_file(file, filter);
}

QString picture_file(const QString& typed, const QString& filter) {
  // An empty or unmatched filter falls through to .png.
  return with_suffix(typed, filter.startsWith(QStringLiteral("SVG"))   ? QStringLiteral(".svg")
                            : filter.startsWith(QStringLiteral("PDF")) ? QStringLiteral(".pdf")
                                                                       : QStringLiteral(".png"));
}

std::optional<std::string> picture_format(const QString& file, QString* error) {
  // Lower-casing lets "A.PNG" pass as "png"; `error` is written only on refusal.
  std::string suffix = QFileInfo(file).suffix().toLower().toStdString();
  if (suffix == "png" || suffix == "svg" || suffix == "pdf") return suffix;
  *error = QStringLiteral("Cannot save %1: use a .png, .svg or .pdf file").arg(file);
  return std::nullopt;
}

}  // namespace quorvex
