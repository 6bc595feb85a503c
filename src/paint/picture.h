// Pictures of the calculation window's client area: white background, the chart grid, then the kept drawing
// of the calculations. One drawing path for every device.
#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>
#include <functional>
#include <string_view>

#include "core/chart/frame.h"
#include "core/chart/recording_canvas.h"

namespace quorvex {

// Paints the window's grid (FormPaint, at the atmospheric pressure p_atm [Pa]) for a W x H client area and
// then replays `kept` over it, on `painter`. Fills nothing: the caller provides the white background.
void paint_client_area(QPainter& painter, Telaio& telaio, int W, int H, std::string_view decimal_separator,
                       double p_atm, const RecordingCanvas& kept);

// The client area as an image (white background, grid, kept drawing). No program writes it: it stays for the
// picture tests and the paint benchmark, which look at the pixels without a file between.
QImage render_client_area(Telaio& telaio, int W, int H, std::string_view decimal_separator, double p_atm,
                          const RecordingCanvas& kept);

// What `paint` draws on a white page of `size` pixels, encoded as "png", "svg" or "pdf" (one pixel to a
// point). Empty for another format, an empty size or a device that cannot be drawn on.
QByteArray encode_picture(std::string_view format, QSize size, const std::function<void(QPainter&)>& paint);

// Writes an encoded picture (`data`, empty when it could not be drawn) to `file`, whole or not at all. On a
// failure returns false and sets `error` to the command line's message: "cannot draw WHAT for FILE" for an
// empty picture, "cannot write FILE: the reason" for a write that failed.
bool write_picture(const QString& file, const QByteArray& data, const QString& what, QString* error);

// Makes the white page of a PNG of `size` ahead, for the next picture of that size to paint on: work that
// a run can do while it waits for its fonts. Nothing for an empty size.
void prepare_png_page(QSize size);

// True when Qt finds a font to draw text with. Without one every character of a picture
// or a sheet would be an empty box: `reason` then says so and how to mend it.
bool fonts_available(QString* reason);

// Writes the picture as PNG or SVG, its grid at the atmospheric pressure p_atm [Pa]. Returns false and sets
// `error` to a readable message on failure.
bool save_png(const QString& file, Telaio& telaio, int W, int H, std::string_view decimal_separator,
              double p_atm, const RecordingCanvas& kept, QString* error);
bool save_svg(const QString& file, Telaio& telaio, int W, int H, std::string_view decimal_separator,
              double p_atm, const RecordingCanvas& kept, QString* error);

}  // namespace quorvex
