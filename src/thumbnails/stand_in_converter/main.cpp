// A minimal converter with the same command line as ours:
//   pictograve-convert -resize P% P% FILE
// It rewrites FILE in place, scaled to P percent of its width and height, and
// on failure prints "FILE: reason" to stderr and exits with 1.

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

int Fail(const QString& file, const QString& reason) {
  std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(reason));
  return 1;
}

std::optional<int> Percentage(const QString& text) {
  if (!text.endsWith(QLatin1Char('%'))) return std::nullopt;
  bool ok = false;
  const int value = text.chopped(1).toInt(&ok);
  if (!ok || value < 1 || value > 100) return std::nullopt;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 5 || args[1] != QLatin1String("-resize")) {
    std::fprintf(stderr, "usage: pictograve-convert -resize P%% P%% FILE\n");
    return 2;
  }
  const QString file = args[4];
  const auto width = Percentage(args[2]);
  const auto height = Percentage(args[3]);
  if (!width || !height) return Fail(file, QStringLiteral("the size must be a percentage from 1% to 100%"));

  QImageReader reader(file);
  const QByteArray format = reader.format();
  QImage picture = reader.read();
  if (picture.isNull()) return Fail(file, reader.errorString());

  const QSize size(std::max(1, static_cast<int>(std::lround(picture.width() * *width / 100.0))),
                   std::max(1, static_cast<int>(std::lround(picture.height() * *height / 100.0))));
  picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly) || !picture.save(&out, format.constData()) || !out.commit()) {
    return Fail(file, QStringLiteral("cannot write the smaller picture"));
  }
  return 0;
}
