// The save dialogs both windows share: a picture's file in one of the formats the pictures are written in,
// and a name typed without a suffix.
#pragma once

#include <QString>
#include <optional>
#include <string>

class QWidget;

namespace quorvex {

// `file` with `suffix` (".csv") added when its name has none; an empty name stays empty.
QString with_suffix(QString file, const QString& suffix);

// Asks for the file of a picture, PNG, SVG or PDF, proposing `proposed`: the name as picture_file makes it
// of what was typed and the filter chosen. Empty when the dialog is cancelled.
QString picture_file_dialog(QWidget* parent, const QString& title, const QString& proposed);

// The picture's file of a name typed in the dialog with `filter` chosen ("SVG (*.svg)"): a name without a
// suffix takes the filter's (.png for any filter but SVG's and PDF's); a suffix typed stays.
QString picture_file(const QString& typed, const QString& filter);

// The format of a picture file by its suffix, in any case: "png", "svg" or "pdf". None for another suffix,
// with `error` set to "Cannot save FILE: use a .png, .svg or .pdf file".
std::optional<std::string> picture_format(const QString& file, QString* error);

}  // namespace quorvex
