#include <QPainterPath>

#include "artgen.h"

namespace artgen {

namespace {

const QSize kDeviceSize(90, 90);
const QColor kBody(0x3a, 0x3f, 0x47);
const QColor kScreen(0x6f, 0xa8, 0xdc);
const QColor kLight(0xe8, 0xec, 0xf1);

// A handheld with a screen; ratio is the screen's share of the body height.
void paintHandheld(QPainter& p, const QRectF& body, double radius, double screenShare,
                   const QColor& bodyColor = kBody)
{
    p.setPen(QPen(bodyColor.darker(140), 1.5));
    p.setBrush(bodyColor);
    p.drawRoundedRect(body, radius, radius);
    const double margin = body.width() * 0.1;
    const QRectF screen(body.left() + margin, body.top() + margin, body.width() - 2 * margin,
                        body.height() * screenShare);
    p.setPen(Qt::NoPen);
    p.setBrush(kScreen);
    p.drawRect(screen);
}

void paintTablet(QPainter& p, const QSize&)
{
    paintHandheld(p, QRectF(15, 8, 60, 76), 7, 0.78);
    p.setBrush(kLight);
    p.drawEllipse(QPointF(45, 79), 2.5, 2.5);
}

void paintPhone(QPainter& p, const QSize&)
{
    paintHandheld(p, QRectF(27, 6, 36, 78), 8, 0.72);
    p.setBrush(kLight);
    p.drawEllipse(QPointF(45, 77), 3, 3);
}

void paintClassicPlayer(QPainter& p, const QSize&)
{
    paintHandheld(p, QRectF(24, 6, 42, 78), 6, 0.38, QColor(0xd8, 0xdc, 0xe2));
    p.setPen(QPen(QColor(0x90, 0x96, 0xa0), 2));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(45, 64), 13, 13);
    p.setBrush(QColor(0xd8, 0xdc, 0xe2));
    p.drawEllipse(QPointF(45, 64), 4.5, 4.5);
}

void paintNanoPlayer(QPainter& p, const QSize&)
{
    paintHandheld(p, QRectF(30, 10, 30, 70), 5, 0.4, QColor(0xc0, 0x39, 0x5a));
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(45, 62), 9, 9);
}

void paintTouchPlayer(QPainter& p, const QSize&)
{
    paintHandheld(p, QRectF(28, 6, 34, 78), 7, 0.76, QColor(0x22, 0x22, 0x26));
    p.setBrush(kLight);
    p.drawEllipse(QPointF(45, 77), 2.5, 2.5);
}

void paintMonitor(QPainter& p, const QSize&)
{
    p.setPen(QPen(kBody.darker(140), 1.5));
    p.setBrush(QColor(0xb8, 0xbe, 0xc6));
    p.drawRoundedRect(QRectF(8, 14, 74, 50), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(kScreen);
    p.drawRect(QRectF(13, 19, 64, 40));
    p.setBrush(QColor(0xb8, 0xbe, 0xc6));
    p.drawRect(QRectF(40, 64, 10, 12));
    p.drawRoundedRect(QRectF(28, 74, 34, 6), 2, 2);
}

void paintConsole(QPainter& p, const QSize&)
{
    p.setPen(QPen(QColor(0x4a, 0x8c, 0x2a), 2));
    p.setBrush(QColor(0xf2, 0xf4, 0xf0));
    p.drawRoundedRect(QRectF(10, 30, 70, 36), 8, 8);
    p.setBrush(QColor(0x6c, 0xc0, 0x3c));
    p.drawEllipse(QPointF(45, 48), 10, 10);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(39, 42), QPointF(51, 54));
    p.drawLine(QPointF(51, 42), QPointF(39, 54));
}

void paintWideHandheld(QPainter& p, const QSize&)
{
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(0x1c, 0x1c, 0x20));
    p.drawRoundedRect(QRectF(4, 28, 82, 34), 16, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(kScreen);
    p.drawRect(QRectF(24, 32, 42, 26));
    p.setBrush(kLight);
    for (const QPointF& c : {QPointF(76, 40), QPointF(76, 50), QPointF(71, 45), QPointF(81, 45)})
        p.drawEllipse(c, 1.8, 1.8);
    p.drawRect(QRectF(10, 43, 10, 4));
    p.drawRect(QRectF(13, 40, 4, 10));
}

void paintGamepad(QPainter& p, const QSize&)
{
    QPainterPath pad;
    pad.addRoundedRect(QRectF(10, 32, 70, 30), 14, 14);
    pad.addEllipse(QRectF(8, 44, 26, 30));
    pad.addEllipse(QRectF(56, 44, 26, 30));
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(0x2a, 0x2a, 0x30));
    p.drawPath(pad.simplified());
    p.setPen(Qt::NoPen);
    p.setBrush(kLight);
    p.drawRect(QRectF(18, 45, 12, 4));
    p.drawRect(QRectF(22, 41, 4, 12));
    p.setBrush(QColor(0xd0, 0x40, 0x40));
    p.drawEllipse(QPointF(64, 44), 3, 3);
    p.setBrush(QColor(0x40, 0x90, 0xd0));
    p.drawEllipse(QPointF(70, 50), 3, 3);
}

void paintRemote(QPainter& p, const QSize&)
{
    paintHandheld(p, QRectF(35, 6, 20, 78), 9, 0.0, QColor(0xf4, 0xf4, 0xf6));
    p.setPen(QPen(QColor(0x90, 0x96, 0xa0), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(45, 26), 7, 7);
    p.setBrush(QColor(0x90, 0x96, 0xa0));
    p.drawEllipse(QPointF(45, 50), 2.5, 2.5);
}

void paintRobotPhone(QPainter& p, const QSize&)
{
    const QColor green(0x8b, 0xc3, 0x4a);
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    p.drawChord(QRectF(22, 14, 46, 40), 0, 180 * 16);
    p.drawRoundedRect(QRectF(22, 38, 46, 36), 5, 5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(36, 26), 2.5, 2.5);
    p.drawEllipse(QPointF(54, 26), 2.5, 2.5);
    p.setPen(QPen(green, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(30, 14), QPointF(26, 8));
    p.drawLine(QPointF(60, 14), QPointF(64, 8));
}

void paintRobotPad(QPainter& p, const QSize& size)
{
    paintHandheld(p, QRectF(8, 14, 74, 60), 6, 0.8);
    p.save();
    p.translate(26, 24);
    p.scale(0.42, 0.42);
    paintRobotPhone(p, size);
    p.restore();
}

void paintTiledPhone(QPainter& p, const QSize&)
{
    paintHandheld(p, QRectF(27, 6, 36, 78), 6, 0.74);
    p.setBrush(QColor(0xe0, 0x6a, 0x1b));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 2; ++c)
            p.drawRect(QRectF(34 + c * 12, 14 + r * 16, 10, 14));
    }
}

void paintSpeaker(QPainter& p, const QSize&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBody);
    p.drawRect(QRectF(14, 34, 14, 22));
    QPainterPath cone;
    cone.moveTo(28, 34);
    cone.lineTo(46, 18);
    cone.lineTo(46, 72);
    cone.lineTo(28, 56);
    cone.closeSubpath();
    p.drawPath(cone);
    p.setPen(QPen(kScreen, 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(42, 30, 24, 30), -50 * 16, 100 * 16);
    p.drawArc(QRectF(40, 20, 40, 50), -50 * 16, 100 * 16);
}

void paintFilmStrip(QPainter& p, const QSize&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBody);
    p.drawRoundedRect(QRectF(8, 18, 74, 54), 5, 5);
    p.setBrush(kLight);
    for (int i = 0; i < 7; ++i) {
        p.drawRect(QRectF(13 + i * 10, 22, 5, 5));
        p.drawRect(QRectF(13 + i * 10, 63, 5, 5));
    }
    p.setBrush(kScreen);
    p.drawRect(QRectF(14, 31, 28, 28));
    p.drawRect(QRectF(48, 31, 28, 28));
}

}  // namespace

// Names exactly as the category table gives them, letter case included.
std::vector<Picture> devicePictures()
{
    return {
        {"images/default.png", kDeviceSize, paintFilmStrip},
        {"images/audio.png", kDeviceSize, paintSpeaker},
        {"images/Apple_Ipad.PNG", kDeviceSize, paintTablet},
        {"images/Apple_IPhone.png", kDeviceSize, paintPhone},
        {"images/Apple_IPod_classic.png", kDeviceSize, paintClassicPlayer},
        {"images/Apple_IPod_Nano.png", kDeviceSize, paintNanoPlayer},
        {"images/Apple_IPod_touch.png", kDeviceSize, paintTouchPlayer},
        {"images/macpro.PNG", kDeviceSize, paintMonitor},
        {"images/xbox.png", kDeviceSize, paintConsole},
        {"images/PSP_SonyPSP.png", kDeviceSize, paintWideHandheld},
        {"images/PS3.PNG", kDeviceSize, paintGamepad},
        {"images/wii.png", kDeviceSize, paintRemote},
        {"images/Mobile Phone.png", kDeviceSize, paintPhone},
        {"images/Android.png", kDeviceSize, paintRobotPhone},
        {"images/Android Pad.png", kDeviceSize, paintRobotPad},
        {"images/windows phone.png", kDeviceSize, paintTiledPhone},
    };
}

}  // namespace artgen
