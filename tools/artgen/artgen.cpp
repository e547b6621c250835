// Draws every picture of the run folder: dialog skins sized to their dialogs,
// icons and the pictures named by the style sheets.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

#include "app/product.h"
#include "artgen.h"

namespace artgen {

namespace {

const QColor kBandTop(0x3b, 0x6f, 0xb6);
const QColor kBandBottom(0x1f, 0x4a, 0x86);
const QColor kBodyTop(0xf4, 0xf7, 0xfb);
const QColor kBodyBottom(0xdc, 0xe5, 0xf1);
constexpr int kBandHeight = 26;
constexpr int kCornerRadius = 6;

}  // namespace

void paintPanel(QPainter& p, const QSize& size)
{
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, size.width(), size.height()), kCornerRadius, kCornerRadius);
    p.setClipPath(outline);

    QLinearGradient body(0, 0, 0, size.height());
    body.setColorAt(0, kBodyTop);
    body.setColorAt(1, kBodyBottom);
    p.fillRect(QRect(QPoint(0, 0), size), body);

    QLinearGradient band(0, 0, 0, kBandHeight);
    band.setColorAt(0, kBandTop);
    band.setColorAt(1, kBandBottom);
    p.fillRect(QRect(0, 0, size.width(), kBandHeight), band);

    p.setClipping(false);
    p.setPen(QPen(kBandBottom.darker(130), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), kCornerRadius,
                      kCornerRadius);
}

namespace {

void paintSplash(QPainter& p, const QSize& size)
{
    paintPanel(p, size);
    QFont font("DejaVu Sans", 20, QFont::Bold);
    p.setFont(font);
    p.setPen(kBandBottom);
    p.drawText(QRect(0, 60, size.width(), 50), Qt::AlignCenter, product::kName);
}

void paintAttention(QPainter& p, const QSize& size)
{
    QPainterPath triangle;
    triangle.moveTo(size.width() / 2.0, 1);
    triangle.lineTo(size.width() - 1, size.height() - 1);
    triangle.lineTo(1, size.height() - 1);
    triangle.closeSubpath();
    p.setPen(QPen(QColor(0x9a, 0x6a, 0x00), 1));
    p.setBrush(QColor(0xf5, 0xc2, 0x18));
    p.drawPath(triangle);
    p.setPen(Qt::black);
    p.setFont(QFont("DejaVu Sans", 12, QFont::Bold));
    p.drawText(QRect(0, 4, size.width(), size.height() - 4), Qt::AlignCenter, "!");
}

void paintCloseCross(QPainter& p, const QSize& size)
{
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    const int m = 5;
    p.drawLine(m, m, size.width() - m, size.height() - m);
    p.drawLine(size.width() - m, m, m, size.height() - m);
}

}  // namespace

std::vector<Picture> dialogPictures()
{
    const QString skin = product::kSkinFolder;
    return {
        {skin + "tixe.png", {280, 150}, paintPanel},
        {skin + "tixe_atten.png", {32, 28}, paintAttention},
        {skin + "register.png", {400, 287}, paintPanel},
        {skin + "config.png", {541, 411}, paintPanel},
        {skin + "loading.png", {415, 260}, paintSplash},
        {skin + "videoinfo.png", {400, 330}, paintPanel},
        {skin + "settingsback.png", {490, 270}, paintPanel},
        // Both spellings are named by the program, and Linux tells them apart.
        {skin + "Progress.png", {400, 150}, paintPanel},
        {skin + "Progress.PNG", {400, 150}, paintPanel},
        {skin + "errorBackground.png", {500, 300}, paintPanel},
        {skin + "close.png", {19, 19}, paintCloseCross},
    };
}

}  // namespace artgen

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: artgen RUN_FOLDER\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    std::vector<artgen::Picture> all = artgen::dialogPictures();
    for (auto table : {artgen::devicePictures, artgen::mainWindowPictures}) {
        for (artgen::Picture& picture : table())
            all.push_back(std::move(picture));
    }
    for (const artgen::Picture& picture : all) {
        QImage image(picture.size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            picture.paint(painter, picture.size);
        }
        const QString path = root.filePath(picture.path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
