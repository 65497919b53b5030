// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Paints the sample pictures that ship in "Samples" beside the program:
// one picture in each format the program works with. Deterministic, so the
// same source always gives the same pictures.
//
//   make_samples OUTPUT_FOLDER

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <random>

#include "gif_writer.h"
#include "palette.h"

namespace {

// A ridge line across the picture: the sum of a few slow waves.
QPainterPath Ridge(int width, int height, double base, double amplitude, std::mt19937& random) {
  // Three waves, each with a random phase of 0 to about 2π and a frequency of about 1 to 2, 2.7 to
  // 3.7 and 4.4 to 5.4 cycles across the width, turned into radians per pixel.
  double phase[3], frequency[3];
  for (int i = 0; i < 3; ++i) {
    phase[i] = (random() % 6283) / 1000.0;
    frequency[i] = (1 + i * 1.7 + (random() % 100) / 100.0) * 2 * M_PI / width;
  }
  QPainterPath path;
  // The outline starts at the bottom left, runs along the ridge and closes along the bottom edge,
  // so filling it covers everything below the ridge.
  path.moveTo(0, height);
  for (int x = 0; x <= width; x += 4) {
    double y = 0;
    // Each faster wave is weighted less, so the sum stays within about ±1.83 and the ridge within
    // base ± 1.83 × amplitude.
    for (int i = 0; i < 3; ++i) y += std::sin(x * frequency[i] + phase[i]) / (i + 1);
    path.lineTo(x, base - amplitude * y);
  }
  path.lineTo(width, height);
  path.closeSubpath();
  return path;
}

QImage MountainLake() {
  const int w = 720, h = 480, horizon = 300;
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, horizon);
  sky.setColorAt(0, QColor(28, 40, 92));
  sky.setColorAt(0.55, QColor(190, 96, 120));
  sky.setColorAt(1, QColor(255, 190, 120));
  p.fillRect(0, 0, w, horizon, sky);
  QRadialGradient glow(500, 235, 140);
  glow.setColorAt(0, QColor(255, 240, 200, 230));
  glow.setColorAt(0.12, QColor(255, 225, 160, 200));
  glow.setColorAt(1, QColor(255, 200, 140, 0));
  p.fillRect(0, 0, w, horizon, glow);

  // A fixed seed gives the same ridges and glints on every run; the mt19937 sequence is fixed by
  // the C++ standard.
  std::mt19937 random(7);
  const QColor layers[] = {QColor(150, 110, 150), QColor(105, 80, 125), QColor(62, 52, 92), QColor(30, 34, 60)};
  for (int i = 0; i < 4; ++i) {
    // Four ridges, back to front: bases 170, 204, 238 and 272 and amplitudes 55, 47, 39 and 31,
    // each nearer ridge lower and flatter and painted over the one behind it.
    p.fillPath(Ridge(w, horizon + 1, 170 + i * 34, 55 - i * 8, random), layers[i]);
  }
  // The lake mirrors the picture above it, darker and a little blue.
  const QImage above = image.copy(0, 0, w, horizon).mirrored(false, true);
  // Only the first 180 rows of the flipped 300-row sky are drawn, so the water mirrors the part
  // nearest the horizon.
  p.drawImage(0, horizon, above, 0, 0, w, h - horizon);
  QLinearGradient water(0, horizon, 0, h);
  water.setColorAt(0, QColor(20, 30, 70, 90));
  water.setColorAt(1, QColor(10, 15, 40, 200));
  p.fillRect(0, horizon, w, h - horizon, water);
  p.setPen(QPen(QColor(255, 230, 190, 120), 2));
  for (int i = 0; i < 40; ++i) {
    const int y = horizon + 8 + static_cast<int>(random() % (h - horizon - 16));
    // Glints lean left with depth: at y = 400 the start moves 25 pixels left.
    const int x = 420 + static_cast<int>(random() % 160) - (y - horizon) / 4;
    p.drawLine(x, y, x + 20 + static_cast<int>(random() % 50), y);
  }
  return image;
}

QImage GlassOrbs() {
  const int size = 360;
  // A transparent, premultiplied canvas, so the PNG keeps the orbs' partial transparency.
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  struct Orb {
    double x, y, r;
    QColor colour;
  };
  const Orb orbs[] = {{130, 140, 100, QColor(40, 140, 255)},
                      {235, 150, 85, QColor(255, 70, 140)},
                      {185, 245, 90, QColor(60, 220, 130)}};
  for (const Orb& orb : orbs) {
    // The gradient is centred up and to the left of each orb, so that side is lightest and the far
    // rim is darkest.
    QRadialGradient body(orb.x - orb.r * 0.35, orb.y - orb.r * 0.4, orb.r * 1.3);
    body.setColorAt(0, QColor(255, 255, 255, 230));
    QColor middle = orb.colour;
    middle.setAlpha(170);
    body.setColorAt(0.35, middle);
    QColor rim = orb.colour.darker(180);
    rim.setAlpha(210);
    body.setColorAt(1, rim);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawEllipse(QPointF(orb.x, orb.y), orb.r, orb.r);
    p.setBrush(QColor(255, 255, 255, 150));
    // A small flat white ellipse on the lit side acts as the highlight.
    p.drawEllipse(QPointF(orb.x - orb.r * 0.4, orb.y - orb.r * 0.45), orb.r * 0.18, orb.r * 0.1);
  }
  return image;
}

QImage NightCity() {
  const int w = 480, h = 320;
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  // Flat bands of sky keep the picture within a GIF's palette.
  const QColor bands[] = {QColor(8, 10, 36),  QColor(14, 18, 54),  QColor(24, 26, 74),
                          QColor(40, 34, 96), QColor(66, 44, 112), QColor(98, 56, 120)};
  // Six bands of 40 rows cover the top 240 rows.
  for (int i = 0; i < 6; ++i) p.fillRect(0, i * 40, w, 40, bands[i]);
  std::mt19937 random(11);
  for (int i = 0; i < 90; ++i) {
    // Stars are scattered over the top 160 rows only.
    p.fillRect(static_cast<int>(random() % w), static_cast<int>(random() % 160), 2, 2, QColor(230, 230, 255));
  }
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  QPainterPath moon, shadow;
  moon.addEllipse(QPointF(380, 70), 30, 30);
  shadow.addEllipse(QPointF(393, 62), 27, 27);
  // The crescent is the moon's disc minus a slightly smaller disc set up and to the right.
  p.fillPath(moon.subtracted(shadow), QColor(250, 244, 214));
  // Antialiasing is off for the buildings, so their edges add no blended shades.
  p.setRenderHint(QPainter::Antialiasing, false);
  int x = 0;
  while (x < w) {
    // Buildings are 34 to 73 pixels wide, drawn 4 pixels narrower to leave a gap; the top row lies
    // between 120 and 249.
    const int width = 34 + static_cast<int>(random() % 40);
    const int top = 120 + static_cast<int>(random() % 130);
    p.fillRect(x, top, width - 4, h - top, QColor(18, 20, 34));
    for (int wy = top + 8; wy < h - 12; wy += 14) {
      for (int wx = x + 6; wx < x + width - 12; wx += 10) {
        // About one window in three is lit, three lit windows in four warm and the rest pale blue.
        if (random() % 3 == 0) p.fillRect(wx, wy, 5, 7, random() % 4 ? QColor(255, 210, 110) : QColor(150, 220, 255));
      }
    }
    x += width;
  }
  return image;
}

QImage SunsetDunes() {
  const int w = 360, h = 240;
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // A sky of fine bands, so that the picture keeps to 256 colours.
  const QColor top(255, 112, 56), bottom(255, 218, 134);
  // 80 bands of two rows step linearly from the top colour at row 0 to nearly the bottom colour at
  // row 158; from row 160 down the bottom colour is used.
  for (int y = 0; y < 160; y += 2) {
    const double t = y / 160.0;
    p.fillRect(0, y, w, 2,
               QColor::fromRgbF(top.redF() + t * (bottom.redF() - top.redF()),
                                top.greenF() + t * (bottom.greenF() - top.greenF()),
                                top.blueF() + t * (bottom.blueF() - top.blueF())));
  }
  p.fillRect(0, 160, w, h - 160, bottom);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 245, 220));
  p.drawEllipse(QPointF(250, 120), 34, 34);
  std::mt19937 random(3);
  const QColor sand[] = {QColor(214, 130, 70), QColor(190, 100, 55), QColor(150, 72, 44)};
  // Three dunes at bases 150, 180 and 210, each 14 pixels in amplitude, nearer ones drawn later
  // and darker.
  for (int i = 0; i < 3; ++i) p.fillPath(Ridge(w, h, 150 + i * 30, 14, random), sand[i]);
  return image;
}

// Our GIF writer is checked against Qt's reader, pixel for pixel.
bool SaveGif(const QImage& indexed, const QString& path) {
  // The file is read back with Qt and compared as RGB32 pixels; any difference counts as a failed
  // save.
  if (!WriteGif(indexed, path)) return false;
  const QImage back = QImage(path).convertToFormat(QImage::Format_RGB32);
  return back == indexed.convertToFormat(QImage::Format_RGB32);
}

// Prints one line for each sample and passes the result through.
bool Save(bool saved, const QString& path) {
  std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform lets the program run without a display; it must be set before
  // QGuiApplication is made.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_samples OUTPUT_FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  // The folder and any missing parents are made; if that fails, the saves below fail and say so.
  QDir().mkpath(folder);
  // Using &= tries every sample even after one fails.
  bool ok = true;
  ok &= Save(MountainLake().save(folder + "/Mountain Lake.jpg", "JPG", 78), folder + "/Mountain Lake.jpg");
  ok &= Save(GlassOrbs().save(folder + "/Glass Orbs.png", "PNG", 9), folder + "/Glass Orbs.png");
  // GIF and BMP get the indexed picture, limited to the 256 most frequent colours.
  ok &= Save(SaveGif(ToFrequentColourPalette(NightCity()), folder + "/Night City.gif"), folder + "/Night City.gif");
  ok &= Save(ToFrequentColourPalette(SunsetDunes()).save(folder + "/Sunset Dunes.bmp", "BMP"),
             folder + "/Sunset Dunes.bmp");
  // Exit 1 when any sample failed, 2 on a wrong argument count.
  return ok ? 0 : 1;
}
