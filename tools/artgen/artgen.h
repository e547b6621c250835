#pragma once

#include <QPainter>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

namespace artgen {

using Painter = std::function<void(QPainter&, const QSize&)>;

struct Picture
{
    QString path;  // relative to the run folder
    QSize size;
    Painter paint;
};

// A rounded panel with a title band; the transparent corners become the window mask.
void paintPanel(QPainter& p, const QSize& size);

// Each table adds the pictures of one part of the program.
std::vector<Picture> dialogPictures();
std::vector<Picture> devicePictures();
std::vector<Picture> mainWindowPictures();

}  // namespace artgen
