// Renders the program's SVG icon into the PNG sizes of the freedesktop icon
// theme, at build time: vorsa-icon-render SVG OUTDIR SIZE...
// writes OUTDIR/<size>x<size>/apps/vorsa-backup.png for every size.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s SVG OUTDIR SIZE...\n", argv[0]);
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  const QString svg = QString::fromLocal8Bit(argv[1]);
  const QString out = QString::fromLocal8Bit(argv[2]);
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0) return 2;
    QImageReader reader(svg);
    reader.setScaledSize(QSize(size, size));
    const QImage image = reader.read();
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
    if (image.isNull() || !QDir().mkpath(dir) || !image.save(dir + QStringLiteral("/vorsa-backup.png"))) {
      std::fprintf(stderr, "could not render %s at %d pixels: %s\n", argv[1], size,
                   reader.errorString().toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
