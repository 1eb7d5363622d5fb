#pragma once
// Drawing a bitmap read by CBitmapFile: the image as a QImage, stretched into
// a rectangle with a plain copy.

#include <QImage>
#include <QRect>

#include "ui/print/BitmapFile.h"

class QPainter;

QImage ToQImage(const BitmapImage& image);
void DrawBitmap(QPainter& painter, const QRect& target, const BitmapImage& image);
