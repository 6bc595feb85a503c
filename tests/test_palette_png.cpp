// The palette PNG writer: the file read back by Qt's reader and, byte by byte, by zlib (every chunk's CRC,
// the one zlib stream of its bands with its Adler-32), for pictures of fewer rows than bands, colours that
// first turn up in a lower band, runs longer than a deflate match and rows of no runs at all.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "paint/palette_png.h"

namespace quorvex {
namespace {

std::uint32_t be32(const QByteArray& d, qsizetype at) {
  return std::uint32_t(uchar(d[at])) << 24 | std::uint32_t(uchar(d[at + 1])) << 16 |
         std::uint32_t(uchar(d[at + 2])) << 8 | std::uint32_t(uchar(d[at + 3]));
}

// The rows the file holds (filter byte and indices), from its IDAT chunks through zlib, and the names of
// its chunks in order; empty rows and a message on a bad CRC or stream.
struct Letto {
  std::vector<std::string> chunk;
  QByteArray righe;
  std::string guasto;
};

Letto leggi_con_zlib(const QByteArray& png, qsizetype righe_attese) {
  Letto l;
  if (!png.startsWith("\x89PNG\r\n\x1a\n")) {
    l.guasto = "no PNG signature";
    return l;
  }
  QByteArray flusso;
  for (qsizetype at = 8; at + 12 <= png.size();) {
    const qsizetype n = be32(png, at);
    const QByteArray tipo_e_dati = png.mid(at + 4, 4 + n);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(tipo_e_dati.constData()), uInt(4 + n));
    if (crc != be32(png, at + 8 + n)) l.guasto += "bad CRC in " + tipo_e_dati.left(4).toStdString() + "; ";
    l.chunk.push_back(tipo_e_dati.left(4).toStdString());
    if (l.chunk.back() == "IDAT") flusso += tipo_e_dati.mid(4);
    at += 12 + n;
  }
  l.righe.resize(righe_attese + 1);
  uLongf lunghezza = uLongf(l.righe.size());
  const int esito = uncompress(reinterpret_cast<Bytef*>(l.righe.data()), &lunghezza,
                               reinterpret_cast<const Bytef*>(flusso.constData()), uLong(flusso.size()));
  if (esito != Z_OK) l.guasto += "zlib: " + std::to_string(esito);
  l.righe.resize(qsizetype(lunghezza));
  return l;
}

// The colours of `image` in the order they first turn up, row by row from the top.
QList<QRgb> in_ordine_di_apparizione(const QImage& image) {
  QList<QRgb> colori;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (!colori.contains(image.pixel(x, y))) colori.push_back(image.pixel(x, y));
  return colori;
}

QImage bianca(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

struct Caso {
  const char* nome;
  QImage image;
};

std::vector<Caso> casi() {
  std::vector<Caso> c;
  c.push_back({"one pixel", bianca(1, 1)});
  for (int h : {2, 3, 5}) {
    // Fewer rows than bands, or a band of one row: each row a colour of its own.
    QImage image = bianca(7, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 7; ++x) image.setPixel(x, y, qRgb(10 * y, 200, x));
    c.push_back({"few rows", image});
  }
  {
    // Colours first seen low down, in another order than the bands above meet them: the bottom band has
    // red then green, the one above green then blue.
    QImage image = bianca(50, 40);
    QPainter p(&image);
    p.fillRect(0, 39, 10, 1, Qt::red);
    p.fillRect(10, 39, 10, 1, Qt::green);
    p.fillRect(0, 25, 10, 1, Qt::green);
    p.fillRect(10, 25, 10, 1, Qt::blue);
    p.end();
    c.push_back({"colours first seen in a lower band", image});
  }
  {
    // 256 colours in all, first seen from the bottom up, each band with some of the others' too.
    QImage image = bianca(60, 80);
    for (int k = 0; k < 255; ++k) {
      image.setPixel(k % 60, 79 - k / 60 * 20, qRgb(k, 255 - k, 7));
      image.setPixel(59 - k % 60, k / 60 * 20 + 5, qRgb(k, 255 - k, 7));
    }
    c.push_back({"256 colours spread over the bands", image});
  }
  {
    // Noise of 256 colours: no runs at all.
    std::mt19937 caso(7);
    QImage image = bianca(301, 203);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(int(caso() % 256), 3, 4));
    c.push_back({"noise", image});
  }
  {
    // Rows far longer than a deflate match, one of them with a single dark pixel at its end.
    QImage image = bianca(5000, 9);
    image.setPixel(4999, 4, qRgb(0, 0, 0));
    c.push_back({"long runs", image});
  }
  return c;
}

TEST(PalettePng, ReadsBackAsTheSamePixelsWithThePaletteInOrderOfAppearance) {
  for (const Caso& c : casi()) {
    SCOPED_TRACE(c.nome);
    const QByteArray png = encode_palette_png(c.image);
    ASSERT_FALSE(png.isEmpty());

    const QImage letta = QImage::fromData(png, "PNG");
    ASSERT_FALSE(letta.isNull());
    EXPECT_EQ(QImage::Format_Indexed8, letta.format());
    EXPECT_EQ(c.image, letta.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(in_ordine_di_apparizione(c.image), letta.colorTable());
    EXPECT_EQ(c.image.dotsPerMeterX(), letta.dotsPerMeterX());

    const qsizetype righe = qsizetype(c.image.width() + 1) * c.image.height();
    const Letto l = leggi_con_zlib(png, righe);
    EXPECT_EQ("", l.guasto);
    EXPECT_EQ((std::vector<std::string>{"IHDR", "PLTE", "pHYs", "IDAT", "IEND"}), l.chunk);
    ASSERT_EQ(righe, l.righe.size()) << "the stream holds exactly the rows";
    for (int y = 0; y < c.image.height(); ++y)
      EXPECT_EQ(0, l.righe[qsizetype(y) * (c.image.width() + 1)]) << "row " << y << " unfiltered";
  }
}

TEST(PalettePng, TheSameBytesEveryTime) {
  // The bands are shared among threads as they come: the file must not depend on which thread took which.
  const std::vector<Caso> c = casi();
  for (const Caso& k : c) {
    SCOPED_TRACE(k.nome);
    const QByteArray prima = encode_palette_png(k.image);
    for (int volta = 0; volta < 20; ++volta) ASSERT_EQ(prima, encode_palette_png(k.image));
  }
}

TEST(PalettePng, NoFileBeyond256ColoursEvenWhenNoBandHasThatMany) {
  // White and 256 others on rows 0, 6, 12 ... 36: no band holds more than 81, the picture 257.
  QImage image = bianca(40, 40);
  for (int k = 0; k < 256; ++k) image.setPixel(k % 40, k / 40 * 6, qRgb(k, 0, 100));
  ASSERT_EQ(257, in_ordine_di_apparizione(image).size());
  EXPECT_TRUE(encode_palette_png(image).isEmpty());
  image.setPixel(0, 0, qRgb(255, 255, 255));
  ASSERT_EQ(256, in_ordine_di_apparizione(image).size());
  EXPECT_EQ(image, QImage::fromData(encode_palette_png(image), "PNG").convertToFormat(QImage::Format_RGB32));
}

TEST(PalettePng, OnlyFullColourImagesOfQtsRgb32) {
  EXPECT_TRUE(encode_palette_png(QImage()).isEmpty());
  EXPECT_TRUE(encode_palette_png(bianca(4, 4).convertToFormat(QImage::Format_ARGB32)).isEmpty());
}

}  // namespace
}  // namespace quorvex
