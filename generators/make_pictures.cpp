// Draws the picture sets and the classic preview, and cuts them into the files the game loads.
//   make_pictures <data dir> [--preview <dir>]
#include "generators/bmp_writer.h"

#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <random>

namespace {

// Paints a small classic board and two 200-pixel scenes, a car and a reef, and stores them as
// 24-bit BMP files. Each scene is built back to front by one QPainter at fixed coordinates, so the
// order of the blocks decides what covers what, and the pen and brush carry over from block to
// block. Irregular details come from a seeded Dice; in the reef one Dice is shared by reference,
// so an added or removed roll changes everything drawn from it afterwards. writeSet() then cuts a
// scene into fifteen pieces and a half-size whole, while main() checks the font, runs the steps
// and adds previews.
constexpr int kSide = 200;     // the whole picture
// Four pieces must span the picture exactly: 4 * 50 = 200.
constexpr int kPiece = 50;     // one cell of the board
// Also the size that halved() gives for a whole picture, 200 / 2, so the previews of all sets
// match.
constexpr int kPreview = 100;  // the preview beside the board

// A fixed generator, so every run draws the same pictures; the values come
// straight from the engine, whose sequence the standard fixes.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : m_engine(seed) {}
    // Takes one value from the engine and maps 0 to 2^32 - 1 onto low up to just below high:
    // 2147483648 gives 0.5, so between(5, 9) returns 7.
    double between(double low, double high)
    {
        return low + (high - low) * (static_cast<double>(m_engine()) / 4294967296.0);
    }

private:
    // Moves on with every roll. Pass a Dice by reference, since a copy would repeat the same
    // values.
    std::mt19937 m_engine;
};

// The pixels of a new QImage are undefined until it is filled.
QImage blankImage(int side, QColor colour)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Each pixel of the half is the mean of its 2 × 2 block, so no piece bleeds into its neighbour.
QImage halved(const QImage& image)
{
    // One known format for any input. An odd last row or column would be dropped by the division
    // below.
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    QImage half(source.width() / 2, source.height() / 2, QImage::Format_RGB32);
    for (int y = 0; y < half.height(); ++y) {
        for (int x = 0; x < half.width(); ++x) {
            int r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    // Source columns 48 and 49 make column 24, and 50 and 51 make column 25, so
                    // the piece edge at 50 falls between two blocks.
                    const QRgb c = source.pixel(2 * x + dx, 2 * y + dy);
                    r += qRed(c);
                    g += qGreen(c);
                    b += qBlue(c);
                }
            }
            // Adding 2 rounds to the nearest value instead of down: a sum of 7 gives 2. The
            // largest sum, 1020, still gives 255.
            half.setPixel(x, y, qRgb((r + 2) / 4, (g + 2) / 4, (b + 2) / 4));
        }
    }
    return half;
}

// ---------------------------------------------------------------- classic board

// A raised push button as the classic board draws its tiles.
void drawButtonTile(QPainter& p, const QRect& r, int number)
{
    // The tile is built as nested edges: white at the top and left, black at the bottom and right,
    // and grey one pixel inside the black. QRect's right and bottom are the last pixels inside it,
    // so nothing is drawn outside r.
    p.fillRect(r, QColor(192, 192, 192));
    p.setPen(Qt::white);
    // The white lines stop a pixel short of the far corners, which belong to the black edges.
    p.drawLine(r.topLeft(), r.topRight() - QPoint(1, 0));
    p.drawLine(r.topLeft(), r.bottomLeft() - QPoint(0, 1));
    p.setPen(QColor(128, 128, 128));
    p.drawLine(r.bottomLeft() + QPoint(1, -1), r.bottomRight() - QPoint(1, 1));
    p.drawLine(r.topRight() + QPoint(-1, 1), r.bottomRight() - QPoint(1, 1));
    // Black runs the full length of both sides and meets in the lower right corner.
    p.setPen(Qt::black);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());

    QFont font("Liberation Sans");
    // A size in pixels does not depend on the screen's resolution, as a size in points would.
    font.setPixelSize(11);
    font.setItalic(true);
    font.setHintingPreference(QFont::PreferFullHinting);
    p.setFont(font);
    // Leaves the black right and bottom edges out of the box, so that the number is centred on the
    // face.
    p.drawText(r.adjusted(0, 0, -1, -1), Qt::AlignCenter, QString::number(number));
}

QImage classicBoard()
{
    // The black ground shows through as the gaps between tiles and as the empty sixteenth cell.
    QImage image = blankImage(kPreview, Qt::black);
    QPainter p(&image);
    // 23-pixel tiles two pixels apart, like the board's 50-pixel buttons at a 52-pixel pitch.
    for (int k = 1; k <= 15; ++k) {
        // Tiles are numbered from 1, row by row: k = 6 gives row 1, column 1, and so a corner at
        // (26, 26).
        const int row = (k - 1) / 4;
        const int column = (k - 1) % 4;
        // Tiles start at 1, 26, 51 and 76; the last ends at 98, which leaves a one-pixel black
        // edge at 99.
        drawButtonTile(p, QRect(1 + 25 * column, 1 + 25 * row, 23, 23), k);
    }
    return image;
}

// ---------------------------------------------------------------- the car

void drawCloud(QPainter& p, QPointF at, double size)
{
    // Offsets and radii are in units of size, so one table serves clouds of any size: at size 13
    // the first puff sits 13 pixels left of the centre.
    const struct { double dx, dy, r; } puffs[] = {
        {-1.0, 0.25, 0.55}, {-0.35, -0.2, 0.75}, {0.35, -0.05, 0.65}, {0.95, 0.3, 0.5}, {0.1, 0.35, 0.6},
    };
    for (const auto& puff : puffs) {
        const QPointF centre = at + QPointF(puff.dx * size, puff.dy * size);
        // The bright centre is lifted by 0.4 of the radius, so each puff is white on top and
        // bluish below.
        QRadialGradient shade(centre - QPointF(0, puff.r * size * 0.4), puff.r * size * 1.3);
        shade.setColorAt(0, QColor(255, 255, 255));
        shade.setColorAt(0.7, QColor(242, 246, 252));
        shade.setColorAt(1, QColor(205, 218, 235));
        p.setBrush(shade);
        p.setPen(Qt::NoPen);
        p.drawEllipse(centre, puff.r * size * 1.15, puff.r * size * 0.8);
    }
}

// The wheel is a stack of discs from the outside in, each leaving a ring of the one before: the
// rim of radius 12 under the dark disc of 9.5 shows 2.5 pixels wide.
void drawWheel(QPainter& p, QPointF c)
{
    // Tyre with a touch of sidewall highlight.
    QRadialGradient tyre(c, 17);
    tyre.setColorAt(0.0, QColor(60, 60, 64));
    tyre.setColorAt(0.8, QColor(34, 34, 36));
    tyre.setColorAt(1.0, QColor(12, 12, 14));
    p.setPen(Qt::NoPen);
    p.setBrush(tyre);
    p.drawEllipse(c, 17, 17);

    // Alloy rim.
    QRadialGradient rim(c + QPointF(-3, -4), 14);
    rim.setColorAt(0.0, QColor(250, 250, 252));
    rim.setColorAt(0.6, QColor(190, 195, 205));
    rim.setColorAt(1.0, QColor(110, 115, 125));
    p.setBrush(rim);
    p.drawEllipse(c, 12, 12);
    p.setBrush(QColor(45, 45, 50));
    p.drawEllipse(c, 9.5, 9.5);

    // Five spokes between the hub and the rim.
    p.setPen(QPen(QColor(215, 218, 226), 3.2, Qt::SolidLine, Qt::RoundCap));
    // Screen y grows downwards, so -M_PI / 2 points the first spoke straight up; the others follow
    // every 72 degrees.
    for (int i = 0; i < 5; ++i) {
        const double a = -M_PI / 2 + i * 2 * M_PI / 5;
        p.drawLine(c + QPointF(2.5 * std::cos(a), 2.5 * std::sin(a)), c + QPointF(10 * std::cos(a), 10 * std::sin(a)));
    }
    // A red brake calliper behind the spokes' gap.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 30));
    // drawPie() counts in sixteenths of a degree, anticlockwise from three o'clock. The wedge
    // covers 20 to 55 degrees, between the spokes at 18 and 90.
    p.drawPie(QRectF(c.x() - 8.5, c.y() - 8.5, 17, 17), 20 * 16, 35 * 16);
    p.setBrush(QColor(235, 235, 240));
    // The hub comes last, because its radius of 3.2 hides the inner spoke ends at 2.5 and the tip
    // of the wedge.
    p.drawEllipse(c, 3.2, 3.2);
    p.setBrush(QColor(120, 125, 135));
    p.drawEllipse(c, 1.4, 1.4);
}

// Everything is placed in pixels of the 200-pixel picture. Blocks that fill without an outline
// rely on NoPen being set, so check the pen when moving one.
QImage car()
{
    QImage image = blankImage(kSide, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Sky, sun and clouds.
    QLinearGradient sky(0, 0, 0, 118);
    sky.setColorAt(0, QColor(52, 112, 200));
    sky.setColorAt(1, QColor(188, 220, 246));
    // The sky ends at 118, and the verge drawn later starts at 116, so no gap can show at the
    // horizon.
    p.fillRect(0, 0, kSide, 118, sky);
    QRadialGradient glow(QPointF(168, 30), 34);
    glow.setColorAt(0, QColor(255, 255, 230, 255));
    glow.setColorAt(0.35, QColor(255, 250, 200, 230));
    // The same colour with alpha 0, reached at the circle's own radius of 34, so the glow melts
    // into the sky without an edge.
    glow.setColorAt(1, QColor(255, 250, 200, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(168, 30), 34, 34);
    p.setBrush(QColor(255, 248, 190));
    p.drawEllipse(QPointF(168, 30), 11, 11);
    drawCloud(p, QPointF(38, 24), 13);
    drawCloud(p, QPointF(112, 52), 10);
    drawCloud(p, QPointF(70, 80), 7);
    drawCloud(p, QPointF(186, 76), 9);

    // Far hills and a line of trees on the horizon.
    QPainterPath hills(QPointF(0, 118));
    hills.lineTo(0, 102);
    hills.cubicTo(30, 90, 55, 96, 80, 104);
    hills.cubicTo(105, 94, 135, 86, 160, 98);
    hills.cubicTo(178, 104, 190, 96, 200, 94);
    // Back down to the horizon, so that the fill, which joins the last point to the first, has a
    // straight base.
    hills.lineTo(200, 118);
    p.setBrush(QColor(120, 160, 170));
    p.drawPath(hills);
    // The trees have a generator of their own, so changing them leaves the reef alone.
    Dice dice(7);
    // Starts and ends beyond the picture, so that crowns are cut by both edges instead of stopping
    // short of them.
    for (double x = -4; x < 204; x += dice.between(5, 9)) {
        const double r = dice.between(4, 7);
        p.setBrush(QColor(40 + int(dice.between(0, 30)), 100 + int(dice.between(0, 30)), 50));
        // The crown reaches 0.3 r below 117, for example to 118.5 at r = 5; the verge drawn next
        // covers that part.
        p.drawEllipse(QPointF(x, 117 - r * 0.6), r, r * 0.9);
    }

    // Verge, kerb and road.
    p.fillRect(0, 116, kSide, 10, QColor(70, 150, 60));
    // White and red stripes of 6 pixels make a period of 12. The last pair starts at 192 and is
    // cut by the edge.
    for (int x = 0; x < kSide; x += 12) {
        p.fillRect(x, 126, 6, 3, QColor(235, 235, 235));
        p.fillRect(x + 6, 126, 6, 3, QColor(200, 40, 40));
    }
    QLinearGradient road(0, 129, 0, 200);
    road.setColorAt(0, QColor(120, 122, 128));
    road.setColorAt(1, QColor(62, 64, 70));
    p.fillRect(0, 129, kSide, 71, road);
    // Dashes of 26 pixels with gaps of 18; the first starts at -10, so the line seems to come from
    // outside the picture.
    for (int x = -10; x < kSide; x += 44)
        p.fillRect(QRectF(x, 184, 26, 4), QColor(240, 240, 230));

    // Shadow under the car.
    QRadialGradient shadow(QPointF(100, 163), 95);
    shadow.setColorAt(0, QColor(0, 0, 0, 160));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.setBrush(shadow);
    p.save();
    p.translate(100, 163);
    p.scale(1.0, 0.09);
    p.drawEllipse(QPointF(0, 0), 95, 95);
    p.restore();

    // Both centres are shared by the wells (radius 20), the arches cut from the body (21) and the
    // wheels (17), so a wheel moves as a whole when its point is changed.
    const QPointF rearWheel(48, 146);
    const QPointF frontWheel(151, 146);

    // Wheel wells, dark behind the tyres.
    p.setBrush(QColor(20, 20, 22));
    p.drawEllipse(rearWheel, 20, 20);
    p.drawEllipse(frontWheel, 20, 20);

    // The body: a low coupé facing right.
    QPainterPath body(QPointF(16, 148));
    body.lineTo(12, 137);
    body.cubicTo(10, 126, 11, 116, 14, 111);
    body.lineTo(21, 106);   // lip of the boot spoiler
    body.cubicTo(30, 105, 42, 105, 50, 105);
    body.cubicTo(62, 96, 76, 86, 96, 83);
    body.cubicTo(110, 81, 122, 83, 130, 87);
    body.cubicTo(137, 92, 143, 98, 149, 103);
    body.cubicTo(164, 106, 180, 109, 187, 114);
    body.cubicTo(191, 119, 192, 130, 190, 141);
    body.lineTo(184, 148);
    body.closeSubpath();
    QPainterPath arches;
    arches.addEllipse(rearWheel, 21, 21);
    arches.addEllipse(frontWheel, 21, 21);
    // Without this cut the body, painted after the wells, would cover them.
    body = body.subtracted(arches);

    // The stops are fractions of 80 to 150 in the picture, not of the body's own box: 0.43 lies at
    // about y = 110.
    QLinearGradient paint(0, 80, 0, 150);
    paint.setColorAt(0.00, QColor(250, 120, 110));
    paint.setColorAt(0.30, QColor(225, 30, 30));
    paint.setColorAt(0.43, QColor(255, 150, 140));  // the shoulder catches the sun
    paint.setColorAt(0.50, QColor(215, 25, 25));
    paint.setColorAt(0.85, QColor(150, 8, 12));
    paint.setColorAt(1.00, QColor(80, 0, 6));
    p.setBrush(paint);
    p.setPen(QPen(QColor(70, 0, 0), 0.8));
    p.drawPath(body);

    // Side skirt.
    p.setPen(Qt::NoPen);
    QPainterPath skirt;
    skirt.addRect(QRectF(60, 140, 76, 8));
    p.setBrush(QColor(60, 10, 12));
    // The rectangle starts at 60 while the rear arch reaches 69; intersecting it with the body
    // keeps the skirt out of the wheel arches.
    p.drawPath(skirt.intersected(body));

    // Windows, split by the pillar, with a streak of reflected sky.
    QPainterPath glass(QPointF(58, 105));
    glass.cubicTo(68, 97, 80, 89, 98, 87);
    glass.cubicTo(110, 86, 120, 87, 127, 90);
    glass.cubicTo(133, 95, 138, 100, 142, 105);
    glass.closeSubpath();
    QLinearGradient tint(0, 86, 0, 105);
    tint.setColorAt(0, QColor(40, 55, 80));
    tint.setColorAt(1, QColor(110, 150, 190));
    p.setBrush(tint);
    p.setPen(QPen(QColor(25, 25, 30), 1.4));
    p.drawPath(glass);
    p.save();
    // Holds the slanted streaks inside the glass. The restore() below lifts the clip again,
    // otherwise the pillar and all later parts would be cut too.
    p.setClipPath(glass);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawPolygon(QPolygonF({QPointF(78, 105), QPointF(92, 86), QPointF(100, 86), QPointF(86, 105)}));
    p.drawPolygon(QPolygonF({QPointF(114, 105), QPointF(126, 88), QPointF(129, 88), QPointF(117, 105)}));
    p.restore();
    // The pillar goes over the streaks, so that it divides the window into two panes.
    p.setPen(QPen(QColor(25, 25, 30), 3));
    p.drawLine(QPointF(106, 86), QPointF(103, 105));
    // Chrome strip along the window line.
    p.setPen(QPen(QColor(225, 228, 235), 1.1));
    p.drawLine(QPointF(58, 105.5), QPointF(142, 105.5));

    // Door seams, handle and mirror.
    p.setPen(QPen(QColor(90, 0, 0), 1));
    p.drawLine(QPointF(62, 106), QPointF(64, 140));
    p.drawLine(QPointF(140, 106), QPointF(134, 140));
    p.drawLine(QPointF(103, 106), QPointF(102, 140));
    p.setPen(QPen(QColor(240, 200, 200), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(88, 113), QPointF(95, 113));
    p.drawLine(QPointF(124, 113), QPointF(131, 113));
    p.setPen(QPen(QColor(70, 0, 0), 0.8));
    p.setBrush(QColor(190, 20, 20));
    p.drawEllipse(QRectF(139, 100, 8, 6));
    // Vent behind the front wheel.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 0, 4));
    p.drawPolygon(QPolygonF({QPointF(124, 122), QPointF(131, 121), QPointF(129, 126), QPointF(123, 127)}));

    // Lights and the front intake.
    p.setPen(Qt::NoPen);
    // Only the alpha changes between the stops, so the light fades without turning grey.
    QRadialGradient beam(QPointF(186, 118), 12);
    beam.setColorAt(0, QColor(255, 255, 220, 220));
    beam.setColorAt(1, QColor(255, 255, 220, 0));
    p.setBrush(beam);
    p.drawEllipse(QPointF(186, 118), 12, 8);
    QPainterPath headlight(QPointF(174, 113));
    headlight.cubicTo(180, 113, 186, 114, 188, 117);
    headlight.lineTo(187, 121);
    headlight.cubicTo(182, 120, 177, 118, 174, 113);
    p.setBrush(QColor(250, 250, 235));
    p.setPen(QPen(QColor(60, 60, 60), 0.7));
    p.drawPath(headlight);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 34));
    p.drawRoundedRect(QRectF(172, 132, 16, 5), 2, 2);
    p.setBrush(QColor(255, 170, 40));
    p.drawRect(QRectF(184, 124, 4, 3));
    QLinearGradient tail(12, 0, 24, 0);
    // Dark at the rear edge and brighter towards the body.
    tail.setColorAt(0, QColor(140, 0, 0));
    tail.setColorAt(1, QColor(255, 60, 40));
    p.setBrush(tail);
    p.drawRoundedRect(QRectF(11, 113, 12, 7), 2, 2);
    p.setBrush(QColor(30, 30, 34));
    p.drawRoundedRect(QRectF(10, 138, 10, 6), 2, 2);   // diffuser
    p.drawRect(QRectF(176, 145, 14, 2.5));            // splitter
    QLinearGradient pipe(0, 141, 0, 146);
    pipe.setColorAt(0, QColor(230, 230, 235));
    pipe.setColorAt(1, QColor(110, 110, 120));
    p.setBrush(pipe);
    p.drawRoundedRect(QRectF(9, 141, 7, 4.5), 2, 2);  // tail pipe

    // The wheels go on last, over the wells and the edges of the arches.
    drawWheel(p, rearWheel);
    drawWheel(p, frontWheel);
    return image;
}

// ---------------------------------------------------------------- the reef

void drawBranch(QPainter& p, Dice& dice, QPointF from, double angle, double length, double width, int depth, QColor colour)
{
    // Angles are in radians, anticlockwise from the right; the minus sign turns them for a y that
    // grows downwards, so M_PI / 2 points up.
    const QPointF to = from + QPointF(length * std::cos(angle), -length * std::sin(angle));
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    // The recursion ends here with a lighter, rounded tip. The depth must start at zero or more,
    // or this test is never met.
    if (depth == 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour.lighter(135));
        p.drawEllipse(to, width * 0.6, width * 0.6);
        return;
    }
    // Above depth 2 there are two forks and no roll is made. Nearer the tips a roll above 0.6 adds
    // a third, so about two in five of those forks are triple.
    const int forks = depth > 2 ? 2 : 2 + (dice.between(0, 1) > 0.6 ? 1 : 0);
    for (int i = 0; i < forks; ++i) {
        // Centres the forks on the parent's direction: two get factors -0.5 and 0.5, three get -1,
        // 0 and 1. With a roll of 0.6, two forks turn 0.3 radians to either side.
        const double spread = (i - (forks - 1) / 2.0) * dice.between(0.45, 0.7);
        // Children are shorter, thinner and a little lighter: a stem 7 wide ends at about 2.1
        // after four levels.
        drawBranch(p, dice, to, angle + spread, length * dice.between(0.68, 0.82), width * 0.74, depth - 1,
                   colour.lighter(104 + 4 * (4 - depth)));
    }
}

// Draws with the pen the caller has set, so a fan has one colour and width. Each level doubles the
// branches: depth 6 draws 127 lines, depth 5 draws 63.
void drawFanBranch(QPainter& p, Dice& dice, QPointF from, double angle, double length, int depth)
{
    const QPointF to = from + QPointF(length * std::cos(angle), -length * std::sin(angle));
    p.drawLine(from, to);
    if (depth == 0)
        return;
    drawFanBranch(p, dice, to, angle + dice.between(0.18, 0.42), length * dice.between(0.7, 0.85), depth - 1);
    drawFanBranch(p, dice, to, angle - dice.between(0.18, 0.42), length * dice.between(0.7, 0.85), depth - 1);
}

// A fish facing right at the origin, body length 1; the painter is scaled and mirrored by the caller.
void drawFishShape(QPainter& p, QColor body, QColor fin)
{
    // The tail and back fin come first, so the body hides their roots. The pen is the caller's;
    // the brush is left at the body colour on return.
    QPainterPath tail(QPointF(-0.38, 0));
    tail.lineTo(-0.62, -0.24);
    tail.quadTo(-0.54, 0, -0.62, 0.24);
    tail.closeSubpath();
    p.setBrush(fin);
    p.drawPath(tail);
    QPainterPath dorsal(QPointF(-0.2, -0.2));
    dorsal.quadTo(0.0, -0.42, 0.16, -0.22);
    dorsal.closeSubpath();
    p.drawPath(dorsal);
    QPainterPath shape(QPointF(0.5, 0));
    shape.cubicTo(0.42, -0.3, -0.2, -0.32, -0.42, 0);
    shape.cubicTo(-0.2, 0.3, 0.42, 0.3, 0.5, 0);
    p.setBrush(body);
    p.drawPath(shape);
}

// Changes the painter for everything that follows, so callers wrap it in save() and restore(). A
// negative x scale mirrors the fish. Pen widths scale too: 0.03 on a fish of length 32 is about
// one pixel.
void placeFish(QPainter& p, QPointF at, double length, bool facingRight)
{
    p.translate(at);
    p.scale(facingRight ? length : -length, length);
}

// Works in the fish's unit coordinates, so it belongs after placeFish(). It sets no pen; callers
// set NoPen first, or the eye would get an outline.
void drawEye(QPainter& p)
{
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(0.3, -0.05), 0.07, 0.07);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(0.32, -0.05), 0.04, 0.04);
}

void drawClownfish(QPainter& p, QPointF at, double length, bool facingRight)
{
    p.save();
    placeFish(p, at, length, facingRight);
    p.setPen(QPen(Qt::black, 0.03));
    drawFishShape(p, QColor(255, 120, 20), QColor(255, 140, 40));
    // The same curve as the body in drawFishShape(), used here as the clip for the bands. Change
    // both together, or the bands will run past the body or stop short of it.
    QPainterPath shape(QPointF(0.5, 0));
    shape.cubicTo(0.42, -0.3, -0.2, -0.32, -0.42, 0);
    shape.cubicTo(-0.2, 0.3, 0.42, 0.3, 0.5, 0);
    p.setClipPath(shape);
    p.setBrush(Qt::white);
    p.setPen(QPen(Qt::black, 0.04));
    // Each band is 0.12 wide and bows towards the nose. It reaches from -0.4 to 0.4, beyond the
    // body, and the clip trims it to the outline.
    for (double x : {0.22, -0.05, -0.32}) {
        QPainterPath band(QPointF(x - 0.05, -0.4));
        band.quadTo(x + 0.06, 0, x - 0.05, 0.4);
        band.lineTo(x + 0.07, 0.4);
        band.quadTo(x + 0.18, 0, x + 0.07, -0.4);
        band.closeSubpath();
        p.drawPath(band);
    }
    // Ends the clip before the eye, which is painted over the bands.
    p.setClipping(false);
    p.setPen(Qt::NoPen);
    drawEye(p);
    p.restore();
}

void drawTang(QPainter& p, QPointF at, double length, bool facingRight)
{
    p.save();
    placeFish(p, at, length, facingRight);
    p.setPen(QPen(QColor(10, 20, 60), 0.03));
    drawFishShape(p, QColor(30, 90, 230), QColor(255, 215, 30));
    p.setPen(QPen(QColor(10, 15, 50), 0.06, Qt::SolidLine, Qt::RoundCap));
    // drawFishShape() leaves its brush set, and drawPath() would fill the open curve with it.
    p.setBrush(Qt::NoBrush);
    QPainterPath mark(QPointF(0.3, -0.12));
    mark.cubicTo(0.1, -0.25, -0.2, -0.2, -0.3, 0.02);
    mark.cubicTo(-0.1, -0.05, 0.1, 0.08, 0.2, 0.1);
    p.drawPath(mark);
    p.setPen(Qt::NoPen);
    drawEye(p);
    p.restore();
}

// The plain case of the pattern the fish share: save, place, shape, eye, restore.
void drawYellowFish(QPainter& p, QPointF at, double length, bool facingRight)
{
    p.save();
    placeFish(p, at, length, facingRight);
    p.setPen(QPen(QColor(120, 90, 0), 0.03));
    drawFishShape(p, QColor(255, 225, 40), QColor(255, 190, 20));
    p.setPen(Qt::NoPen);
    drawEye(p);
    p.restore();
}

// Has a taller outline of its own instead of drawFishShape(). The long fins are painted first, so
// the body covers where they join.
void drawAngelfish(QPainter& p, QPointF at, double length, bool facingRight)
{
    p.save();
    placeFish(p, at, length, facingRight);
    p.setPen(QPen(QColor(20, 20, 20), 0.03));
    QPainterPath fins(QPointF(-0.1, -0.25));
    fins.quadTo(-0.35, -0.7, -0.45, -0.55);
    fins.lineTo(-0.3, 0);
    fins.lineTo(-0.45, 0.55);
    fins.quadTo(-0.35, 0.7, -0.1, 0.25);
    fins.closeSubpath();
    p.setBrush(QColor(250, 240, 200));
    p.drawPath(fins);
    QPainterPath shape(QPointF(0.45, 0));
    shape.cubicTo(0.35, -0.45, -0.25, -0.45, -0.35, 0);
    shape.cubicTo(-0.25, 0.45, 0.35, 0.45, 0.45, 0);
    p.setBrush(QColor(250, 240, 200));
    p.drawPath(shape);
    p.setClipPath(shape);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    // The stripes are taller than the fish and cut to its outline by the clip; at length 22 each
    // is 2.2 pixels wide.
    for (double x : {0.12, -0.12})
        p.drawRect(QRectF(x - 0.05, -0.6, 0.1, 1.2));
    p.setClipping(false);
    drawEye(p);
    p.restore();
}

QImage reef()
{
    QImage image = blankImage(kSide, Qt::blue);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // One sequence feeds the surface ripples, the far reef, the sand, the weed, the sea fan and
    // the staghorn coral, in that order. The other parts stand at fixed places and use no rolls.
    Dice dice(2024);

    // Water, lighter near the surface.
    QLinearGradient water(0, 0, 0, 200);
    water.setColorAt(0.0, QColor(70, 200, 235));
    water.setColorAt(0.45, QColor(20, 120, 195));
    water.setColorAt(1.0, QColor(8, 50, 120));
    p.fillRect(0, 0, kSide, kSide, water);
    p.setPen(QPen(QColor(210, 245, 255, 150), 1.2));
    for (int i = 0; i < 14; ++i) {
        const double x = dice.between(-10, 200);
        const double y = dice.between(2, 12);
        // The upper half of an ellipse 4 pixels high, so each ripple rises 2 pixels.
        p.drawArc(QRectF(x, y, dice.between(10, 22), 4), 0, 180 * 16);
    }

    // Light rays fanning down from the surface.
    p.setPen(Qt::NoPen);
    // Each row holds the left edge at the surface, the width there and the strength.
    const double rays[][3] = {{30, 8, 0.8}, {72, 12, 0.5}, {118, 7, 0.9}, {150, 14, 0.6}, {188, 9, 0.7}};
    for (const auto& ray : rays) {
        QLinearGradient fade(0, 0, 0, 170);
        // The strength scales the opacity: 0.8 gives an alpha of 72.
        fade.setColorAt(0, QColor(255, 255, 255, int(90 * ray[2])));
        fade.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(fade);
        const double x = ray[0], w = ray[1];
        // The rays lean left and widen with depth: the first is 8 pixels wide at the surface and
        // spans 0 to 25.8 at the bottom.
        p.drawPolygon(QPolygonF({QPointF(x, 0), QPointF(x + w, 0), QPointF(x - 25 + 2.6 * w, 170), QPointF(x - 30, 170)}));
    }

    // Far reef in the haze.
    QPainterPath far(QPointF(0, 170));
    far.lineTo(0, 140);
    // Ten humps of 20 pixels, each starting where the last one ended, so the outline has no gaps
    // and closes at x = 200.
    for (double x = 0; x < 200; x += 20)
        far.quadTo(x + 10, 122 + dice.between(0, 18), x + 20, 138 + dice.between(0, 8));
    far.lineTo(200, 170);
    p.setBrush(QColor(30, 95, 150));
    p.drawPath(far);

    // Sand with ripples and a few shells.
    QPainterPath sand(QPointF(0, 200));
    sand.lineTo(0, 172);
    sand.cubicTo(50, 162, 90, 176, 130, 168);
    sand.cubicTo(160, 162, 185, 170, 200, 166);
    sand.lineTo(200, 200);
    sand.closeSubpath();
    QLinearGradient sandShade(0, 164, 0, 200);
    sandShade.setColorAt(0, QColor(240, 222, 160));
    sandShade.setColorAt(1, QColor(200, 170, 110));
    p.setBrush(sandShade);
    p.drawPath(sand);
    p.setPen(QPen(QColor(185, 155, 100), 1));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 16; ++i) {
        const double x = dice.between(-5, 195), y = dice.between(180, 198);
        // From 20 to 160 degrees, leaving off the steep ends of the half ellipse so that the
        // ripples look flat.
        p.drawArc(QRectF(x, y, dice.between(12, 24), 5), 20 * 16, 140 * 16);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 200, 190));
    p.drawPie(QRectF(118, 188, 9, 8), 0, 180 * 16);
    p.setBrush(QColor(255, 250, 240));
    p.drawEllipse(QRectF(84, 194, 5, 3));
    p.drawEllipse(QRectF(176, 186, 4, 3));

    // Green weed swaying at both edges.
    p.setBrush(Qt::NoBrush);
    for (const double base : {6.0, 14.0, 182.0, 192.0}) {
        p.setPen(QPen(QColor(40, 150, 70), 3.2, Qt::SolidLine, Qt::RoundCap));
        QPainterPath weed(QPointF(base, 192));
        const double top = dice.between(105, 135);
        // The two control points lie on opposite sides of the stem, which gives the S-bend; one
        // roll per blade sets its height.
        weed.cubicTo(base - 8, 170, base + 9, 150, base, top);
        p.drawPath(weed);
    }

    // Sea fan on the right: a purple net of thin branches.
    p.setPen(QPen(QColor(140, 40, 130), 1.1, Qt::SolidLine, Qt::RoundCap));
    // The darker, finer net goes behind the lighter one, and the thick stem drawn after both
    // covers where they start.
    drawFanBranch(p, dice, QPointF(160, 170), M_PI / 2 + 0.08, 22, 6);
    p.setPen(QPen(QColor(200, 70, 180), 1.3, Qt::SolidLine, Qt::RoundCap));
    drawFanBranch(p, dice, QPointF(158, 172), M_PI / 2, 25, 5);
    p.setPen(QPen(QColor(150, 40, 140), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(158, 176), QPointF(158, 150));

    // Staghorn coral on the left.
    drawBranch(p, dice, QPointF(36, 182), M_PI / 2, 24, 7, 4, QColor(245, 120, 50));
    // Adding 0.5 radians leans this smaller stem about 29 degrees to the left, away from the
    // first.
    drawBranch(p, dice, QPointF(22, 184), M_PI / 2 + 0.5, 16, 5, 3, QColor(235, 100, 60));

    // Tube sponges.
    const struct { double x, top, w; } tubes[] = {{74, 128, 9}, {85, 140, 8}, {65, 146, 7}};
    for (const auto& t : tubes) {
        // The shading runs across the tube's own width, so each tube needs its own gradient.
        QLinearGradient side(t.x - t.w / 2, 0, t.x + t.w / 2, 0);
        side.setColorAt(0, QColor(110, 40, 170));
        side.setColorAt(0.4, QColor(170, 90, 230));
        side.setColorAt(1, QColor(90, 30, 140));
        p.setPen(Qt::NoPen);
        p.setBrush(side);
        // Every tube ends at 182, whatever its top, so all stand on the same line in the sand.
        p.drawRoundedRect(QRectF(t.x - t.w / 2, t.top, t.w, 182 - t.top), 3, 3);
        p.setBrush(QColor(50, 10, 80));
        // The dark opening lies just below the top and stays 1.2 pixels inside each side, leaving
        // a rim.
        p.drawEllipse(QPointF(t.x, t.top + 1.5), t.w / 2 - 1.2, 2);
    }

    // Brain coral, with its winding grooves.
    QRadialGradient dome(QPointF(104, 170), 30);
    dome.setColorAt(0, QColor(225, 230, 120));
    dome.setColorAt(1, QColor(150, 160, 60));
    p.setBrush(dome);
    // The upper half of an ellipse centred on (105, 176), 27 pixels to each side and 20 high. The
    // clip path and the grooves repeat these numbers and must change with them.
    p.drawChord(QRectF(78, 156, 54, 40), 0, 180 * 16);
    p.save();
    QPainterPath domePath;
    domePath.moveTo(105, 176);
    domePath.arcTo(QRectF(78, 156, 54, 40), 0, 180);
    domePath.closeSubpath();
    // Keeps the grooves on the dome; the restore() after the loop ends the clip.
    p.setClipPath(domePath);
    p.setPen(QPen(QColor(115, 125, 35), 1.1));
    p.setBrush(Qt::NoBrush);
    // Winding grooves: half rings whose radius wobbles.
    for (int ring = 1; ring <= 4; ++ring) {
        QPainterPath groove;
        for (int step = 0; step <= 90; ++step) {
            const double t = M_PI * step / 90.0;
            // A wave of at most 1.6 pixels. The ring number changes both its frequency and its
            // phase, so neighbouring grooves do not run parallel.
            const double wobble = 1.6 * std::sin(t * (9 + 2 * ring) + ring);
            // Dividing by 4.6 keeps even ring 4 inside the dome: 27 * 4 / 4.6 is 23.5, or 25.1 at
            // the widest wobble, against 27.
            const double rx = 27.0 * ring / 4.6 + wobble;
            const double ry = 20.0 * ring / 4.6 + wobble * 0.7;
            const QPointF point(105 + rx * std::cos(t), 176 - ry * std::sin(t));
            // A path starts at the origin, so the first point must be a move or a line would run
            // in from the corner.
            if (step == 0)
                groove.moveTo(point);
            else
                groove.lineTo(point);
        }
        p.drawPath(groove);
    }
    p.restore();

    // A starfish on the sand.
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        // Ten points 36 degrees apart, starting at the top; outer and inner radii alternate to
        // make five arms.
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double r = i % 2 == 0 ? 8.0 : 3.2;
        // The factor 0.8 flattens the star, as if it lay on the sand.
        const QPointF point(60 + r * std::cos(a), 189 + r * std::sin(a) * 0.8);
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    p.setPen(QPen(QColor(170, 50, 20), 0.8));
    p.setBrush(QColor(245, 95, 45));
    p.drawPath(star);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 200, 150));
    p.drawEllipse(QPointF(60, 189), 1.2, 1.2);

    // Pink anemone tentacles.
    for (int i = 0; i < 14; ++i) {
        // Spreads the tentacles evenly from 27 to 153 degrees. Dividing by 13.0 makes the last of
        // the fourteen land on the end of the range.
        const double a = M_PI * (0.15 + 0.7 * i / 13.0);
        p.setPen(QPen(QColor(255, 120, 170), 2.2, Qt::SolidLine, Qt::RoundCap));
        QPainterPath t(QPointF(136, 178));
        const QPointF tip(136 + 16 * std::cos(a), 178 - 18 * std::sin(a));
        t.quadTo(QPointF(136 + 10 * std::cos(a) + 3, 178 - 10 * std::sin(a)), tip);
        p.drawPath(t);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 200, 220));
        p.drawEllipse(tip, 1.4, 1.4);
    }
    // The foot is painted after the tentacles to hide the point where they all start.
    p.setBrush(QColor(200, 60, 110));
    p.drawEllipse(QRectF(128, 175, 16, 8));

    // Fish.
    drawYellowFish(p, QPointF(30, 38), 15, true);
    drawYellowFish(p, QPointF(46, 47), 13, true);
    drawYellowFish(p, QPointF(27, 58), 12, true);
    drawTang(p, QPointF(145, 58), 32, false);
    drawClownfish(p, QPointF(76, 102), 28, true);
    drawAngelfish(p, QPointF(172, 122), 22, false);

    // Bubbles.
    p.setPen(QPen(QColor(230, 250, 255, 200), 0.9));
    p.setBrush(QColor(255, 255, 255, 50));
    // Each entry is x, y and radius.
    const double bubbles[][3] = {{98, 90, 2.2}, {101, 78, 1.6}, {97, 67, 2.6}, {103, 52, 1.8}, {99, 38, 1.3}, {120, 24, 2.0}};
    for (const auto& b : bubbles)
        p.drawEllipse(QPointF(b[0], b[1]), b[2], b[2]);
    return image;
}

// ---------------------------------------------------------------- files

void writeSet(const QString& dir, const QString& prefix, const QImage& picture)
{
    // Stops at 15, because the board's sixteenth cell is empty and needs no file.
    for (int k = 1; k <= 15; ++k) {
        // Pieces are numbered from 1, row by row: k = 7 gives row 1, column 2, cut from (100, 50).
        const int row = (k - 1) / 4;
        const int column = (k - 1) % 4;
        tools::writeBmp24(dir + "/" + prefix + QString::number(k) + ".bmp",
                          picture.copy(column * kPiece, row * kPiece, kPiece, kPiece));
    }
    // The whole picture is stored at half size, 100 pixels a side, beside the pieces.
    tools::writeBmp24(dir + "/" + prefix + "all.bmp", halved(picture));
}

void writePreview(const QString& dir, const QString& name, const QImage& image)
{
    image.scaled(image.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(dir + "/" + name + ".png");
}

}  // namespace

int main(int argc, char* argv[])
{
    // Text needs a font database, which needs a platform; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Takes a data folder alone or followed by --preview and a folder. Wrong usage returns 2,
    // later failures return 1.
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "--preview")) {
        std::fprintf(stderr, "usage: make_pictures <data dir> [--preview <dir>]\n");
        return 2;
    }
    // Another face would draw other numbers and so other files.
    if (!QFontInfo(QFont("Liberation Sans")).family().startsWith("Liberation Sans")) {
        std::fprintf(stderr, "make_pictures: the face Liberation Sans is missing (Debian: fonts-liberation)\n");
        return 1;
    }
    try {
        const QString dir = args[1];
        // Creates missing parent folders too; QSaveFile would not.
        QDir().mkpath(dir);
        // The pictures are finished before the first file is written. A write that fails throws
        // and ends the run, while files already saved stay in place.
        const QImage board = classicBoard();
        const QImage carPicture = car();
        const QImage reefPicture = reef();
        // The classic board is stored whole, without pieces.
        tools::writeBmp24(dir + "/classall.bmp", board);
        writeSet(dir, "car", carPicture);
        writeSet(dir, "reef", reefPicture);
        if (args.size() == 4) {
            QDir().mkpath(args[3]);
            writePreview(args[3], "classall", board);
            writePreview(args[3], "car", carPicture);
            writePreview(args[3], "reef", reefPicture);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_pictures: %s\n", e.what());
        return 1;
    }
    return 0;
}
