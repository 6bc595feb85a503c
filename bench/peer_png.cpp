// A minimal Qt Gui program that paints a chart-like picture of a given size and saves it as PNG:
// bench/run.sh times quorvex-calc --png beside it. peer_png FILE W H
// It draws what a chart has, as few calls as make it: a white page, some hundred polylines, dotted lines and
// labels in the application's font, then the PNG through Qt's own writer.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QString>
#include <QVector>
#include <cmath>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FILE W H\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc_qt = 1;
  QGuiApplication app(argc_qt, argv);
  const int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 1));
    for (int k = 0; k < 100; ++k) {
      QVector<QPointF> curva;
      for (int i = 0; i <= 40; ++i) {
        const double x = w * i / 40.0;
        curva.append(QPointF(x, h - h * (0.1 + 0.008 * k) * std::exp(x / w)));
      }
      p.drawPolyline(curva.data(), static_cast<int>(curva.size()));
    }
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    for (int k = 0; k < 30; ++k) p.drawLine(QPointF(w * k / 30.0, 0), QPointF(w * k / 30.0 + 40, h));
    p.setPen(QPen(Qt::black, 1));
    for (int k = 0; k < 40; ++k) {
      const int colonna = k % 8, riga = k / 8;  // eight labels to a row
      p.drawText(QPointF(20 + colonna * 90, 20 + riga * 30), QString::number(k * 2.5));
    }
  }
  return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
