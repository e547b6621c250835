// Pictures of the main window: its skin at the form's size, the combo and check-box
// pieces its style sheets name, the row status marks and the button glyphs.
#include <QLinearGradient>
#include <QPainterPath>
#include <QPolygonF>

#include "app/product.h"
#include "artgen.h"

namespace artgen {

namespace {

const QColor kInk(0x1f, 0x4a, 0x86);
const QColor kFrame(0x8a, 0x9b, 0xb0);
const QColor kPale(0xf4, 0xf7, 0xfb);
const QColor kDisabled(0xb4, 0xbf, 0xcc);

// Areas of the 860 x 600 window that the skin sets apart.
const QRect kListArea(11, 89, 517, 320);
const QRect kProfileArea(12, 407, 520, 106);
const QRect kPreviewArea(542, 139, 297, 237);
const QRect kPlayerBar(537, 100, 313, 410);
const QRect kConvertBar(12, 525, 838, 68);

void paintWindowSkin(QPainter& p, const QSize& size)
{
    paintPanel(p, size);
    p.setPen(QPen(kFrame, 1));
    p.setBrush(QColor(0xe8, 0xee, 0xf6));
    for (const QRect& area : {kPlayerBar, kConvertBar})
        p.drawRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(kListArea).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.setBrush(QColor(0xec, 0xf1, 0xf8));
    p.drawRoundedRect(QRectF(kProfileArea).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.fillRect(kPreviewArea, Qt::black);
    // The tool row's strip above the list.
    QLinearGradient strip(0, 36, 0, 92);
    strip.setColorAt(0, kPale);
    strip.setColorAt(1, QColor(0xd4, 0xdf, 0xee));
    p.fillRect(QRect(11, 36, 517, 52), strip);
}

// A combo body: rounded field with a button part of 30 pixels on the right.
Painter comboBody(QColor field, QColor button)
{
    return [=](QPainter& p, const QSize& size) {
        const QRectF outline(0.5, 0.5, size.width() - 1, size.height() - 1);
        p.setPen(QPen(kFrame, 1));
        p.setBrush(field);
        p.drawRoundedRect(outline, 3, 3);
        QLinearGradient shade(0, 0, 0, size.height());
        shade.setColorAt(0, button.lighter(115));
        shade.setColorAt(1, button);
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawRoundedRect(QRectF(size.width() - 29.5, 1.5, 28, size.height() - 3), 2, 2);
    };
}

Painter downArrow(QColor colour)
{
    return [=](QPainter& p, const QSize& size) {
        QPolygonF arrow;
        arrow << QPointF(1, 2) << QPointF(size.width() - 1, 2)
              << QPointF(size.width() / 2.0, size.height() - 1);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPolygon(arrow);
    };
}

enum class Mark { None, Tick, Dash };

Painter checkBox(Mark mark, QColor fill, QColor ink)
{
    return [=](QPainter& p, const QSize& size) {
        p.setPen(QPen(kFrame.darker(110), 1));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 2, 2);
        p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const double w = size.width();
        const double h = size.height();
        if (mark == Mark::Tick)
            p.drawPolyline(QPolygonF() << QPointF(w * 0.25, h * 0.52) << QPointF(w * 0.43, h * 0.72)
                                       << QPointF(w * 0.77, h * 0.3));
        else if (mark == Mark::Dash)
            p.drawLine(QPointF(w * 0.28, h / 2), QPointF(w * 0.72, h / 2));
    };
}

void addCheckBoxes(std::vector<Picture>& out, const QString& skin)
{
    const QSize size(13, 13);
    const QColor hover(0xe3, 0xec, 0xf8);
    const QColor pressed(0xc6, 0xd3, 0xe6);
    const QColor off(0xee, 0xf1, 0xf5);
    out.push_back({skin + "checkbox_unchecked.png", size, checkBox(Mark::None, Qt::white, kInk)});
    out.push_back({skin + "checkbox_unchecked_h.png", size, checkBox(Mark::None, hover, kInk)});
    out.push_back({skin + "checkbox_unchecked_p.png", size, checkBox(Mark::None, pressed, kInk)});
    out.push_back({skin + "checkbox_unchecked_d.png", size, checkBox(Mark::None, off, kDisabled)});
    out.push_back({skin + "checkbox_checked.png", size, checkBox(Mark::Tick, Qt::white, kInk)});
    out.push_back({skin + "checkbox_checked_h.png", size, checkBox(Mark::Tick, hover, kInk)});
    out.push_back({skin + "checkbox_checked_p.png", size, checkBox(Mark::Tick, pressed, kInk)});
    out.push_back({skin + "checkbox_checked_d.png", size, checkBox(Mark::Tick, off, kDisabled)});
    out.push_back({skin + "checkbox_indeterminate.png", size, checkBox(Mark::Dash, Qt::white, kInk)});
    out.push_back(
        {skin + "checkbox_indeterminate_d.png", size, checkBox(Mark::Dash, off, kDisabled)});
}

// Glyphs of the window's buttons, drawn centred on a transparent square.
enum class Glyph {
    Plus, Minus, Clear, Crop, Trim, Effect, Play, Pause, Stop, Previous, Next, Camera,
    SmallDown, Speaker, SpeakerOff, Convert, Menu, Minimise,
};

void paintGlyph(QPainter& p, const QSize& size, Glyph glyph, QColor ink)
{
    const double w = size.width();
    const double h = size.height();
    const double u = std::min(w, h) / 10.0;  // one unit of a 10 x 10 grid
    const QPointF c(w / 2, h / 2);
    p.setPen(QPen(ink, std::max(1.5, u * 1.1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    auto at = [&](double x, double y) { return c + QPointF(x * u, y * u); };
    switch (glyph) {
    case Glyph::Plus:
        p.drawLine(at(-3, 0), at(3, 0));
        p.drawLine(at(0, -3), at(0, 3));
        break;
    case Glyph::Minus:
    case Glyph::Minimise:
        p.drawLine(at(-3, glyph == Glyph::Minimise ? 2 : 0), at(3, glyph == Glyph::Minimise ? 2 : 0));
        break;
    case Glyph::Clear:
        p.drawRect(QRectF(at(-2.5, -2), at(2.5, 3.5)));
        p.drawLine(at(-3.5, -2.8), at(3.5, -2.8));
        p.drawLine(at(-1, -3.8), at(1, -3.8));
        break;
    case Glyph::Crop:
        p.drawPolyline(QPolygonF() << at(-2, -4) << at(-2, 2) << at(4, 2));
        p.drawPolyline(QPolygonF() << at(-4, -2) << at(2, -2) << at(2, 4));
        break;
    case Glyph::Trim:
        p.drawEllipse(at(-2.5, 2.5), 1.4 * u, 1.4 * u);
        p.drawEllipse(at(2.5, 2.5), 1.4 * u, 1.4 * u);
        p.drawLine(at(-1.6, 1.4), at(2.5, -4));
        p.drawLine(at(1.6, 1.4), at(-2.5, -4));
        break;
    case Glyph::Effect:
        p.drawEllipse(c, 1.8 * u, 1.8 * u);
        for (int i = 0; i < 8; ++i) {
            const double a = i * 3.14159265 / 4;
            p.drawLine(at(2.8 * std::cos(a), 2.8 * std::sin(a)), at(4 * std::cos(a), 4 * std::sin(a)));
        }
        break;
    case Glyph::Play:
        p.setBrush(ink);
        p.drawPolygon(QPolygonF() << at(-2, -3) << at(3, 0) << at(-2, 3));
        break;
    case Glyph::Pause:
        p.setBrush(ink);
        p.drawRect(QRectF(at(-2.5, -3), at(-0.8, 3)));
        p.drawRect(QRectF(at(0.8, -3), at(2.5, 3)));
        break;
    case Glyph::Stop:
        p.setBrush(ink);
        p.drawRect(QRectF(at(-2.5, -2.5), at(2.5, 2.5)));
        break;
    case Glyph::Previous:
        p.setBrush(ink);
        p.drawPolygon(QPolygonF() << at(3, -3) << at(-1, 0) << at(3, 3));
        p.drawLine(at(-2.5, -3), at(-2.5, 3));
        break;
    case Glyph::Next:
        p.setBrush(ink);
        p.drawPolygon(QPolygonF() << at(-3, -3) << at(1, 0) << at(-3, 3));
        p.drawLine(at(2.5, -3), at(2.5, 3));
        break;
    case Glyph::Camera:
        p.drawRoundedRect(QRectF(at(-4, -2.5), at(4, 3.5)), u, u);
        p.drawEllipse(at(0, 0.5), 1.7 * u, 1.7 * u);
        p.drawLine(at(-1.5, -3.5), at(1.5, -3.5));
        break;
    case Glyph::SmallDown:
        p.setBrush(ink);
        p.drawPolygon(QPolygonF() << QPointF(1.5, h / 2 - 2) << QPointF(w - 1.5, h / 2 - 2)
                                  << QPointF(w / 2, h / 2 + 2));
        break;
    case Glyph::Speaker:
    case Glyph::SpeakerOff:
        p.setBrush(ink);
        p.drawPolygon(QPolygonF() << at(-4, -1.5) << at(-2, -1.5) << at(1, -4) << at(1, 4)
                                  << at(-2, 1.5) << at(-4, 1.5));
        p.setBrush(Qt::NoBrush);
        if (glyph == Glyph::Speaker) {
            p.drawArc(QRectF(at(0, -2.5), at(3, 2.5)), -60 * 16, 120 * 16);
        } else {
            p.drawLine(at(2, -2), at(4.5, 2));
            p.drawLine(at(4.5, -2), at(2, 2));
        }
        break;
    case Glyph::Convert:
        p.setBrush(ink);
        p.drawPolygon(QPolygonF() << at(-3.5, -1.2) << at(0.5, -1.2) << at(0.5, -3.5)
                                  << at(4, 0) << at(0.5, 3.5) << at(0.5, 1.2) << at(-3.5, 1.2));
        break;
    case Glyph::Menu:
        for (double y : {-2.0, 0.0, 2.0})
            p.drawLine(at(-3, y), at(3, y));
        break;
    }
}

Painter glyph(Glyph g, QColor ink = kInk)
{
    return [=](QPainter& p, const QSize& size) { paintGlyph(p, size, g, ink); };
}

// The round base of the big conversion buttons.
Painter roundButton(Glyph g, QColor base)
{
    return [=](QPainter& p, const QSize& size) {
        QRadialGradient shade(size.width() * 0.4, size.height() * 0.35, size.width() * 0.6);
        shade.setColorAt(0, base.lighter(140));
        shade.setColorAt(1, base);
        p.setPen(QPen(base.darker(140), 1));
        p.setBrush(shade);
        p.drawEllipse(QRectF(1.5, 1.5, size.width() - 3, size.height() - 3));
        paintGlyph(p, size, g, Qt::white);
    };
}

}  // namespace

std::vector<Picture> mainWindowPictures()
{
    const QString skin = product::kSkinFolder;
    std::vector<Picture> out = {
        {skin + "background.png", {860, 600}, paintWindowSkin},
        {skin + "combobox.png", {60, 22}, comboBody(Qt::white, QColor(0xd8, 0xe1, 0xee))},
        {skin + "combobox_h.png", {60, 22}, comboBody(Qt::white, QColor(0xc4, 0xd6, 0xf0))},
        {skin + "combobox_p.png", {60, 22}, comboBody(QColor(0xf0, 0xf4, 0xfa), QColor(0xa9, 0xc0, 0xe3))},
        {skin + "combobox_d.png", {60, 22}, comboBody(QColor(0xee, 0xf1, 0xf5), QColor(0xe1, 0xe5, 0xea))},
        {skin + "combo_pressed_c.png", {60, 22}, comboBody(QColor(0xf0, 0xf4, 0xfa), QColor(0xa9, 0xc0, 0xe3))},
        {skin + "combo_hover_c.png", {60, 22}, comboBody(Qt::white, QColor(0xc4, 0xd6, 0xf0))},
        {skin + "combo_disabled_c.png", {60, 22}, comboBody(QColor(0xee, 0xf1, 0xf5), QColor(0xe1, 0xe5, 0xea))},
        {skin + "combobox_arrow.png", {9, 6}, downArrow(kInk)},
        {skin + "combobox_arrow_c.png", {9, 6}, downArrow(kInk)},
        {skin + "combobox_arrow_h.png", {9, 6}, downArrow(kInk.lighter(130))},
        {skin + "combobox_arrow_p.png", {9, 6}, downArrow(kInk.darker(130))},
        {skin + "combobox_arrow_d.png", {9, 6}, downArrow(kDisabled)},
        // The hidden convert tool button's three states.
        {skin + "convert1.bmp", {120, 55}, roundButton(Glyph::Convert, QColor(0x2f, 0x8f, 0x3a))},
        {skin + "convert2.bmp", {120, 55}, roundButton(Glyph::Convert, QColor(0x3a, 0xa8, 0x47))},
        {skin + "convert3.bmp", {120, 55}, roundButton(Glyph::Convert, QColor(0x25, 0x70, 0x2e))},
        // Status marks of a finished, failed or stopped row.
        {skin + "status_finished.png", {16, 16}, roundButton(Glyph::Play, QColor(0x2f, 0x8f, 0x3a))},
        {skin + "status_err.png", {16, 16}, roundButton(Glyph::Minus, QColor(0xc0, 0x39, 0x2b))},
        {skin + "status_stoped.png", {16, 16}, roundButton(Glyph::Stop, QColor(0xd3, 0x8b, 0x10))},
        // Buttons; skin.qss names them by the widgets' object names.
        {skin + "mw_add.png", {40, 40}, glyph(Glyph::Plus)},
        {skin + "mw_remove.png", {40, 40}, glyph(Glyph::Minus)},
        {skin + "mw_clear.png", {40, 40}, glyph(Glyph::Clear)},
        {skin + "mw_crop.png", {40, 40}, glyph(Glyph::Crop)},
        {skin + "mw_trim.png", {40, 40}, glyph(Glyph::Trim)},
        {skin + "mw_effect.png", {40, 40}, glyph(Glyph::Effect)},
        {skin + "mw_play.png", {22, 22}, glyph(Glyph::Play)},
        {skin + "mw_pause.png", {22, 22}, glyph(Glyph::Pause)},
        {skin + "mw_stop.png", {22, 22}, glyph(Glyph::Stop)},
        {skin + "mw_previous.png", {22, 22}, glyph(Glyph::Previous)},
        {skin + "mw_next.png", {22, 22}, glyph(Glyph::Next)},
        {skin + "mw_capture.png", {22, 22}, glyph(Glyph::Camera)},
        {skin + "mw_capture_menu.png", {9, 9}, glyph(Glyph::SmallDown)},
        {skin + "mw_sound.png", {18, 18}, glyph(Glyph::Speaker)},
        {skin + "mw_mute.png", {18, 18}, glyph(Glyph::SpeakerOff)},
        {skin + "mw_menu.png", {19, 19}, glyph(Glyph::Menu, Qt::white)},
        {skin + "mw_minimise.png", {19, 19}, glyph(Glyph::Minimise, Qt::white)},
        {skin + "mw_convert.png", {53, 53}, roundButton(Glyph::Convert, QColor(0x2f, 0x8f, 0x3a))},
        {skin + "mw_convert_d.png", {53, 53}, roundButton(Glyph::Convert, kDisabled)},
        {skin + "mw_runpause.png", {53, 53}, roundButton(Glyph::Pause, QColor(0xd3, 0x8b, 0x10))},
        {skin + "mw_runpause_d.png", {53, 53}, roundButton(Glyph::Pause, kDisabled)},
        {skin + "mw_runstop.png", {53, 53}, roundButton(Glyph::Stop, QColor(0xc0, 0x39, 0x2b))},
        {skin + "mw_runstop_d.png", {53, 53}, roundButton(Glyph::Stop, kDisabled)},
    };
    addCheckBoxes(out, skin);
    return out;
}

}  // namespace artgen
