/*
 * Paints fifteen pictures in code with QPainter and stores them as BMP files in the data folder.
 * drawBuiltInPicture makes an image, scales a painter so that a fixed grid covers it, and hands a
 * Scene to the function that a table holds for the picture's number. Those functions paint from
 * back to front, because later shapes hide earlier ones, and their steps share one painter state
 * and one random sequence, so the order of calls matters. The seed comes from the picture's
 * number, not from the size. installBuiltInFiles draws the pictures whose files do not exist yet
 * and then installs the help documents.
 */
#include "BackgroundPictures.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QBuffer>

#include <algorithm>
#include <array>
#include <cmath>

#include "BackgroundChoice.h"
#include "HelpDocuments.h"
#include "platform/TextFile.h"

namespace shell {
namespace {

// Every picture is drawn on a 1024 x 768 grid, scaled to the size asked for.
constexpr double W = 1024;
// Both sides are doubles so that divisions such as size.height() / H or W * i / steps keep their
// fractions; loops over whole numbers cast W to int.
constexpr double H = 768;

// Couples a painter with a random source and offers shapes in grid units, where a smaller y is
// higher up. sky and band leave pen and brush as they were; the other painting helpers leave their
// own settings behind, and scenes build on that, for example by drawing without an outline after
// fill.
class Scene {
public:
    // The painter is held by reference, so it must outlive the scene. Equal seeds give equal
    // random sequences.
    Scene(QPainter& painter, quint32 seed) : p(painter), rng(seed) {}

    // Scales a number from 0 up to, but not including, 1: random(30, 60) with 0.5 gives 45. A call
    // moves the shared sequence on, so adding or removing one changes the shapes drawn after it in
    // the same scene.
    double random(double from, double to) { return from + rng.generateDouble() * (to - from); }

    // Stop positions are fractions of `bottom`, not of the whole picture: with a bottom of 560 the
    // stop 0.55 lies at y 308. Nothing below `bottom` is painted, so the scene has to cover the
    // rest.
    void sky(double bottom, std::initializer_list<QGradientStop> stops)
    {
        QLinearGradient g(0, 0, 0, bottom);
        g.setStops(QGradientStops(stops));
        p.fillRect(QRectF(0, 0, W, bottom), g);
    }

    // A gradient from `from` at the height `top` down to `to` at `bottom`.
    static QLinearGradient downward(double top, double bottom, const QColor& from, const QColor& to)
    {
        // The x values are equal, so the colour changes with height alone. The coordinates are
        // those of the grid, not of the shape filled; parts above `top` or below `bottom` take the
        // nearer end colour.
        QLinearGradient g(0, top, 0, bottom);
        g.setColorAt(0, from);
        g.setColorAt(1, to);
        return g;
    }

    void band(double top, double bottom, const QColor& from, const QColor& to)
    {
        p.fillRect(QRectF(0, top, W, bottom - top), downward(top, bottom, from, to));
    }

    // Draws the halo first and the solid disc over it. A scene that wants a setting sun paints the
    // water or land afterwards to cover the lower part.
    void sun(QPointF c, double r, const QColor& core, const QColor& glow)
    {
        // The halo reaches 3.2 radii, 224 units for a radius of 70. The stop at 0.3 lies at 0.96
        // of the radius, so the glow has already dropped to alpha 90 about where the disc ends.
        QRadialGradient g(c, r * 3.2);
        // The outer stop keeps the glow's red, green and blue and drops just the alpha, so the
        // halo fades out without shifting towards another colour.
        QColor outer = glow;
        outer.setAlpha(0);
        g.setColorAt(0, glow);
        g.setColorAt(0.3, QColor(glow.red(), glow.green(), glow.blue(), 90));
        g.setColorAt(1, outer);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c, r * 3.2, r * 3.2);
        p.setBrush(core);
        p.drawEllipse(c, r, r);
    }

    // A ridge from the left edge to the right one around `base`, with peaks up to `height` above it.
    QPainterPath ridge(double base, double height, int steps, double roughness, double bottom = H)
    {
        QPainterPath path;
        path.moveTo(0, bottom);
        // The first height lies somewhere between the base and the highest peak; from there the
        // outline is a random walk in which one point starts from the last.
        double y = base - random(0, height);
        for (int i = 0; i <= steps; ++i) {
            const double x = W * i / steps;
            y += random(-roughness, roughness);
            // Keeps the walk from drifting away: it may rise the full height but sink just 15
            // percent of it below the base. For base 420 and height 190 the limits are 230 and
            // 448.5. The height must not be negative, or the limits would be the wrong way round
            // for std::clamp.
            y = std::clamp(y, base - height, base + height * 0.15);
            path.lineTo(x, y);
        }
        // Runs down to the lower right corner, and closing the path returns along `bottom`, which
        // makes the outline an area that can be filled.
        path.lineTo(W, bottom);
        path.closeSubpath();
        return path;
    }

    // Smooth hills: a sum of two waves around `base`.
    QPainterPath hills(double base, double amplitude, double phase, double bottom = H)
    {
        QPainterPath path;
        path.moveTo(0, bottom);
        // The step of 8 divides 1024 evenly, so the last point falls exactly on the right edge.
        // The weights 0.6 and 0.4 add up to 1, which keeps the outline within `amplitude` of the
        // base: 480 to 560 for base 520 and amplitude 40. No random number is used, so equal
        // arguments give equal hills.
        for (int x = 0; x <= int(W); x += 8)
            path.lineTo(x, base - amplitude * (0.6 * std::sin(x / 170.0 + phase) + 0.4 * std::sin(x / 67.0 + phase * 2)));
        path.lineTo(W, bottom);
        path.closeSubpath();
        return path;
    }

    // Land from the left edge at `left`, curving by `c1` and `c2` to the right edge at `right`, down to the bottom.
    static QPainterPath shore(double left, QPointF c1, QPointF c2, double right)
    {
        QPainterPath path;
        path.moveTo(0, left);
        // The curve is pulled towards the two control points but need not pass through them; just
        // the ends at `left` and `right` are fixed heights.
        path.cubicTo(c1, c2, QPointF(W, right));
        path.lineTo(W, H);
        path.lineTo(0, H);
        path.closeSubpath();
        return path;
    }

    // Turns the outline off and leaves both settings in place, so shapes that a scene draws right
    // after it have no border either.
    void fill(const QPainterPath& path, const QBrush& brush)
    {
        p.setPen(Qt::NoPen);
        p.setBrush(brush);
        p.drawPath(path);
    }

    // Paints five overlapping ellipses one by one. With a translucent colour the overlaps come out
    // denser than the rims, which gives the cloud its uneven body.
    void cloud(QPointF c, double size, const QColor& colour)
    {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // Columns are the offset to the right, the offset downwards and the radius, as multiples
        // of `size`. For size 50 the second row gives a centre 22.5 to the left and 10 above, with
        // radii of 45 and 30.
        const double parts[][3] = {{-1.1, 0.15, 0.55}, {-0.45, -0.2, 0.75}, {0.35, -0.1, 0.7}, {1.0, 0.2, 0.5},
                                   {0, 0.25, 0.6}};
        for (const auto& part : parts)
            p.drawEllipse(c + QPointF(part[0] * size, part[1] * size), part[2] * size * 1.2, part[2] * size * 0.8);
    }

    // `base` is the foot of the trunk and `height` the distance from there to the tip. The foliage
    // is painted after the trunk, tier by tier downwards, so a lower tier overlaps the one above.
    void pine(double x, double base, double height, const QColor& colour, const QColor& light = QColor())
    {
        p.setPen(Qt::NoPen);
        p.setBrush(colour.darker(170));
        p.drawRect(QRectF(x - height * 0.03, base - height * 0.12, height * 0.06, height * 0.12));
        for (int i = 0; i < 3; ++i) {
            // For a height of 100 on base 700 the tiers start at 600, 622 and 644 and end at 645,
            // 667 and 689, with half widths of 22, 30 and 38. The last one ends 1 unit below the
            // top of the trunk at 688, so no gap shows.
            const double top = base - height + i * height * 0.22;
            const double half = height * (0.22 + i * 0.08);
            const double bottom = top + height * 0.45;
            p.setBrush(colour);
            p.drawPolygon(QPolygonF({QPointF(x, top), QPointF(x + half, bottom), QPointF(x - half, bottom)}));
            // The default argument is an invalid QColor, which means no lit side. A valid one is
            // laid over the left part of the tier.
            if (light.isValid()) {
                p.setBrush(light);
                p.drawPolygon(QPolygonF({QPointF(x, top), QPointF(x - half, bottom), QPointF(x - half * 0.2, bottom)}));
            }
        }
    }

    // Draws one segment and calls itself for the twigs at its end, shorter and thinner at each
    // level. The depth must start at 0 or above, since the recursion ends at exactly 0. A depth of
    // 4 gives 1 + 2 + 4 + 12 + 36 = 55 segments, so a higher depth costs much more.
    void branch(QPointF from, double angle, double length, double width, int depth, const QColor& colour)
    {
        // The sine is subtracted because y grows downwards; thus an angle of M_PI / 2 points
        // straight up.
        const QPointF to = from + QPointF(std::cos(angle) * length, -std::sin(angle) * length);
        QPen pen(colour, width);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(from, to);
        if (depth == 0)
            return;
        // The outer levels split into three, which makes the crown denser than the lower limbs.
        const int children = depth > 2 ? 2 : 3;
        for (int i = 0; i < children; ++i) {
            // Centres the twigs on the parent's direction: factors of -0.5 and 0.5 for two, and
            // -1, 0 and 1 for three, where the middle one goes straight on. Dividing by 2.0
            // matters, as whole number division would make the pair lopsided.
            const double spread = (i - (children - 1) / 2.0) * random(0.35, 0.6);
            branch(to, angle + spread, length * random(0.62, 0.78), width * 0.68, depth - 1, colour);
        }
    }

    // `base` is the foot of the trunk; a negative `lean` bends the palm to the left. Trunk, rings,
    // leaves and fruit follow in this order so that the crown covers the top of the trunk.
    void palm(QPointF base, double height, double lean)
    {
        QPainterPath trunk;
        const QPointF top = base + QPointF(lean, -height);
        const QPointF ctrl = base + QPointF(lean * 0.1, -height * 0.6);
        trunk.moveTo(base + QPointF(-height * 0.04, 0));
        // The trunk consists of two curves either side of one centre line. It narrows from 8
        // percent of the height at the foot to 3 percent at the top.
        trunk.quadTo(ctrl + QPointF(-height * 0.03, 0), top + QPointF(-height * 0.015, 0));
        trunk.lineTo(top + QPointF(height * 0.015, 0));
        trunk.quadTo(ctrl + QPointF(height * 0.03, 0), base + QPointF(height * 0.04, 0));
        trunk.closeSubpath();
        fill(trunk, QColor(130, 95, 60));
        p.setPen(QPen(QColor(100, 70, 45), 2));
        for (double t = 0.1; t < 0.95; t += 0.07) {
            // The formula of a quadratic curve with the same three points as the trunk's centre
            // line, so the rings follow its bend. Changing `ctrl` moves trunk and rings together.
            // The rings get shorter as t rises, in step with the tapering trunk.
            const QPointF a = (1 - t) * (1 - t) * base + 2 * (1 - t) * t * ctrl + t * t * top;
            p.drawLine(a + QPointF(-height * 0.035 * (1 - t * 0.6), 0), a + QPointF(height * 0.035 * (1 - t * 0.6), 0));
        }
        for (int i = 0; i < 7; ++i) {
            // Spreads seven leaves over the upper half circle, from 9 to 171 degrees, with a small
            // random shift.
            const double a = M_PI * (0.05 + i * 0.15) + random(-0.08, 0.08);
            const double len = height * random(0.45, 0.6);
            // The added 0.35 of the length makes the tips droop. A leaf pointing straight up ends
            // just 0.1 of its length above the crown, while a nearly level one ends below it.
            const QPointF tip = top + QPointF(std::cos(a) * len, -std::sin(a) * len * 0.45 + len * 0.35);
            const QPointF mid = top + QPointF(std::cos(a) * len * 0.5, -std::sin(a) * len * 0.45);
            QPainterPath leaf;
            leaf.moveTo(top);
            leaf.quadTo(mid + QPointF(0, -len * 0.12), tip);
            leaf.quadTo(mid + QPointF(0, len * 0.1), top);
            fill(leaf, i % 2 ? QColor(40, 140, 60) : QColor(60, 165, 70));
        }
        // The last fill left the pen off, so the two discs have no border. Their size is fixed and
        // does not grow with the palm.
        p.setBrush(QColor(90, 60, 30));
        p.drawEllipse(top + QPointF(-6, 6), 7, 7);
        p.drawEllipse(top + QPointF(6, 8), 7, 7);
    }

    // Scatters dots over the full width between two heights, with radii from 40 to 100 percent of
    // `size`. The same helper serves for snow and, with tiny dots, for stars.
    void flakes(int count, double top, double bottom, double size, const QColor& colour)
    {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        for (int i = 0; i < count; ++i) {
            const double r = random(size * 0.4, size);
            p.drawEllipse(QPointF(random(0, W), random(top, bottom)), r, r);
        }
    }

    // `c` is the point where the wings meet; both tips lie `size` to the side and 0.3 of it
    // higher.
    void bird(QPointF c, double size, const QColor& colour)
    {
        QPainterPath b;
        b.moveTo(c + QPointF(-size, -size * 0.3));
        b.quadTo(c + QPointF(-size * 0.4, -size * 0.6), c);
        b.quadTo(c + QPointF(size * 0.4, -size * 0.6), c + QPointF(size, -size * 0.3));
        // The stroke grows with the bird but stays at least 1.5 wide: size 14 gives 2.1, while
        // size 8 would give 1.2 and is raised.
        p.setPen(QPen(colour, std::max(1.5, size * 0.15), Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(b);
    }

    // Horizontal strokes of light on water below a light source at x.
    void glitter(double x, double top, double bottom, double width, const QColor& colour)
    {
        p.setPen(Qt::NoPen);
        // Starts 4 units below `top` and advances by a random step, so the rows are uneven. If
        // `bottom` is not lower than that start, nothing is drawn, and the division by the height
        // is not reached.
        for (double y = top + 4; y < bottom; y += random(6, 12)) {
            const double depth = (y - top) / (bottom - top);
            const double w = width * (1 - depth * 0.4) * random(0.3, 1.0);
            QColor c = colour;
            // Replaces whatever alpha the caller's colour had. It falls from 0.75 at the top to
            // 0.225 at the bottom, while the greatest stroke width shrinks to 60 percent.
            c.setAlphaF(0.75 * (1 - depth * 0.7));
            p.setBrush(c);
            p.drawRoundedRect(QRectF(x - w / 2 + random(-width * 0.2, width * 0.2), y, w, random(2, 4)), 2, 2);
        }
    }

    // Public because scene functions also paint with it directly; settings made there and in the
    // helpers act on the same painter.
    QPainter& p;
    QRandomGenerator rng;
};

void cityPanorama(Scene& s)
{
    QPainter& p = s.p;
    s.sky(560, {{0, QColor(18, 26, 70)}, {0.55, QColor(70, 60, 130)}, {0.85, QColor(220, 120, 120)},
                {1, QColor(250, 175, 110)}});
    s.flakes(90, 0, 260, 1.4, QColor(255, 255, 230, 200));
    p.setBrush(QColor(250, 245, 220));
    p.drawEllipse(QPointF(830, 110), 34, 34);
    // A disc close to the sky's colour at this height covers part of the pale one, shifted 16 to
    // the right and 10 up, so a crescent remains at the lower left. A change to the sky's stops
    // has to be followed here.
    p.setBrush(QColor(38, 40, 92));
    p.drawEllipse(QPointF(846, 100), 30, 30);
    // Far towers, then the near ones with their lit windows.
    for (double x = -20; x < W; x += s.random(30, 60)) {
        const double h = s.random(120, 300);
        p.setBrush(QColor(80, 70, 120));
        p.drawRect(QRectF(x, 560 - h, s.random(30, 60), h));
    }
    // The step is made at the end of the body because it depends on the tower's own random width;
    // the extra 2 to 14 is the gap to the next one.
    for (double x = -10; x < W;) {
        const double w = s.random(50, 110);
        const double h = s.random(90, 380);
        const QRectF r(x, 590 - h, w, h);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 30, 52));
        p.drawRect(r);
        // About three towers in ten get a mast. It must come before the windows, which change the
        // brush.
        if (s.random(0, 1) < 0.3)
            p.drawRect(QRectF(r.center().x() - 2, r.top() - 40, 4, 40));
        // Windows stand on a grid of 13 by 16, and about 45 percent are lit. The limits leave at
        // least 4 units between a window of 6 by 8 and the right and lower edges of its tower.
        for (double wy = r.top() + 10; wy < r.bottom() - 12; wy += 16)
            for (double wx = r.left() + 7; wx < r.right() - 10; wx += 13)
                if (s.random(0, 1) < 0.45) {
                    p.setBrush(s.random(0, 1) < 0.8 ? QColor(255, 215, 120) : QColor(200, 230, 255));
                    p.drawRect(QRectF(wx, wy, 6, 8));
                }
        x += w + s.random(2, 14);
    }
    // The river with the lights mirrored.
    s.band(590, H, QColor(40, 40, 80), QColor(10, 12, 30));
    for (int i = 0; i < 160; ++i) {
        const double x = s.random(0, W);
        const double y = s.random(600, H - 10);
        QColor c(255, 210, 120);
        c.setAlphaF(s.random(0.2, 0.6));
        p.setBrush(c);
        p.drawRect(QRectF(x, y, s.random(3, 9), 2));
    }
    p.setBrush(QColor(20, 20, 35));
    // Drawn last, a dark strip from 586 to 592 that hides the line at 590 where towers and water
    // meet.
    p.drawRect(QRectF(0, 586, W, 6));
}

void seaSunset(Scene& s)
{
    QPainter& p = s.p;
    s.sky(450, {{0, QColor(40, 40, 110)}, {0.45, QColor(160, 70, 120)}, {0.8, QColor(245, 120, 80)},
                {1, QColor(255, 200, 110)}});
    // The streaks of cloud come before the sun, so its halo tints those it reaches.
    for (int i = 0; i < 6; ++i) {
        QColor c(255, 170, 150, 90);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(s.random(-100, 800), s.random(150, 380), s.random(200, 420), s.random(8, 16)), 8, 8);
    }
    s.sun({512, 450}, 70, QColor(255, 220, 130), QColor(255, 180, 90));
    // The sun is centred on the horizon at 450; this band covers its lower half and the lower half
    // of the halo.
    s.band(450, H, QColor(70, 50, 100), QColor(15, 20, 60));
    s.glitter(512, 450, H, 220, QColor(255, 200, 120));
    s.bird({300, 250}, 14, QColor(40, 30, 60));
    s.bird({340, 230}, 10, QColor(40, 30, 60));
    s.bird({700, 300}, 12, QColor(40, 30, 60));
}

void mountainSunset(Scene& s)
{
    s.sky(H, {{0, QColor(60, 40, 110)}, {0.35, QColor(200, 90, 120)}, {0.6, QColor(250, 160, 90)},
              {1, QColor(255, 210, 140)}});
    s.sun({660, 390}, 48, QColor(255, 235, 160), QColor(255, 190, 100));
    // Four ranges from far to near: the base drops from 420 to 650, the peaks get lower and the
    // colours darker. The order must stay, because a nearer range has to cover the foot of the one
    // behind.
    s.fill(s.ridge(420, 190, 26, 45), QColor(175, 110, 150));
    // Snow on the highest range catches the last light.
    s.fill(s.ridge(470, 170, 20, 55), QColor(130, 80, 130));
    s.fill(s.ridge(560, 120, 32, 30), QColor(90, 55, 100));
    s.fill(s.ridge(650, 90, 40, 22), QColor(55, 35, 70));
    // Some feet lie below the lower edge at 768, so these trees are cut off by it and seem to
    // stand close to the viewer.
    for (int i = 0; i < 40; ++i)
        s.pine(s.random(0, W), s.random(700, 790), s.random(50, 110), QColor(30, 22, 45));
}

void beachSunset(Scene& s)
{
    QPainter& p = s.p;
    s.sky(420, {{0, QColor(90, 110, 180)}, {0.5, QColor(240, 150, 150)}, {1, QColor(255, 190, 120)}});
    s.cloud({230, 160}, 60, QColor(255, 200, 190, 170));
    s.cloud({600, 110}, 45, QColor(255, 210, 200, 150));
    s.sun({780, 420}, 55, QColor(255, 230, 150), QColor(255, 170, 90));
    s.band(420, H, QColor(120, 110, 170), QColor(60, 90, 150));
    // Ends at 560, about where the sand begins. It also leaves the pen off for the sail that
    // follows.
    s.glitter(780, 420, 560, 160, QColor(255, 210, 140));
    // A sail on the horizon.
    p.setBrush(QColor(50, 40, 70));
    p.drawPolygon(QPolygonF({QPointF(300, 415), QPointF(300, 350), QPointF(335, 412)}));
    p.drawRect(QRectF(285, 414, 55, 6));
    // Sand, and the foam of the last wave.
    QPainterPath sand;
    sand.moveTo(0, 575);
    // The step of 16 divides the width evenly, so the edge ends exactly at the right border.
    for (int x = 0; x <= int(W); x += 16)
        sand.lineTo(x, 565 + 12 * std::sin(x / 90.0));
    sand.lineTo(W, H);
    sand.lineTo(0, H);
    sand.closeSubpath();
    s.fill(sand, Scene::downward(560, H, QColor(225, 170, 130), QColor(180, 120, 90)));
    p.setPen(QPen(QColor(255, 240, 230, 200), 4));
    p.setBrush(Qt::NoBrush);
    QPainterPath foam;
    foam.moveTo(0, 568);
    for (int x = 0; x <= int(W); x += 16)
        foam.lineTo(x, 562 + 12 * std::sin(x / 90.0));
    p.drawPath(foam);
    for (int i = 0; i < 5; ++i)
        s.bird({s.random(100, 900), s.random(150, 330)}, s.random(8, 15), QColor(60, 40, 70));
}

void iceForest(Scene& s)
{
    s.sky(H, {{0, QColor(170, 205, 240)}, {1, QColor(240, 248, 255)}});
    s.fill(s.hills(520, 40, 0.5), QColor(225, 238, 250));
    s.fill(s.hills(600, 30, 2.0), QColor(240, 246, 253));
    // Rows run from far to near: the base goes from 470 to 740, the height from 120 to 330 and the
    // number of trees from 14 down to 5, while the blue gets stronger and darker. A nearer row
    // must be drawn later to overlap the one behind.
    for (int row = 0; row < 4; ++row) {
        const double base = 470 + row * 90;
        const double height = 120 + row * 70;
        for (int i = 0; i < 14 - row * 3; ++i) {
            const QColor ice = QColor::fromHsv(200, 40 + row * 20, 250 - row * 15);
            s.pine(s.random(-40, W + 40), base + s.random(-15, 15), height * s.random(0.8, 1.15), ice,
                   QColor(255, 255, 255, 200));
        }
    }
    // Snow laid over the feet of the front row, before the flakes that fall in front of the whole
    // scene.
    s.fill(s.hills(735, 18, 1.0), QColor(248, 251, 255));
    s.flakes(220, 0, H, 3.2, QColor(255, 255, 255, 210));
}

void tropicalBeaches(Scene& s)
{
    QPainter& p = s.p;
    s.sky(400, {{0, QColor(40, 140, 230)}, {1, QColor(170, 220, 250)}});
    s.cloud({200, 120}, 50, QColor(255, 255, 255, 230));
    s.cloud({720, 90}, 65, QColor(255, 255, 255, 230));
    s.cloud({900, 200}, 35, QColor(255, 255, 255, 220));
    // A far island, the lagoon and the sand.
    QPainterPath island;
    island.moveTo(560, 400);
    island.cubicTo(610, 340, 700, 345, 760, 400);
    island.closeSubpath();
    s.fill(island, QColor(60, 130, 90));
    s.band(400, H, QColor(20, 130, 180), QColor(60, 215, 205));
    p.setPen(QPen(QColor(255, 255, 255, 120), 2));
    // Short ripples on the lagoon; those that fall too low are covered by the sand drawn next.
    for (int i = 0; i < 30; ++i) {
        const double x = s.random(0, W);
        const double y = s.random(420, 550);
        p.drawLine(QPointF(x, y), QPointF(x + s.random(15, 40), y));
    }
    const QPainterPath sand = Scene::shore(600, {300, 540}, {700, 590}, 545);
    s.fill(sand, Scene::downward(540, H, QColor(250, 235, 190), QColor(230, 200, 150)));
    s.palm({170, 720}, 420, 80);
    s.palm({280, 700}, 330, 120);
    s.palm({880, 690}, 360, -90);
}

void springLake(Scene& s)
{
    QPainter& p = s.p;
    s.sky(420, {{0, QColor(90, 160, 235)}, {1, QColor(200, 230, 250)}});
    s.cloud({300, 120}, 55, QColor(255, 255, 255, 235));
    s.cloud({800, 170}, 45, QColor(255, 255, 255, 225));
    // Kept in a variable because the same outline is needed again for the reflection. It ends at
    // 430, the waterline.
    const QPainterPath far = s.hills(380, 60, 1.3, 430);
    s.fill(far, QColor(110, 160, 110));
    s.fill(s.hills(410, 30, 3.1, 430), QColor(90, 150, 80));
    // The lake mirrors the hills.
    s.band(430, H, QColor(110, 170, 220), QColor(60, 120, 190));
    // The reflection's opacity and flipped coordinates must not reach later shapes, so they are
    // set between save and restore.
    p.save();
    p.setOpacity(0.35);
    // Together with the flip this maps y to 860 - y. As 860 is twice 430, the waterline stays
    // where it is and a hilltop at 330 appears at 530. If the waterline moves, this number must
    // become twice the new value.
    p.translate(0, 860);
    p.scale(1, -1);
    s.fill(far, QColor(90, 140, 100));
    p.restore();
    s.glitter(520, 440, 600, 500, QColor(255, 255, 255));
    const QPainterPath meadow = Scene::shore(620, {250, 580}, {600, 640}, 590);
    s.fill(meadow, Scene::downward(580, H, QColor(140, 200, 90), QColor(80, 150, 60)));
    // Trees in blossom.
    for (const QPointF base : {QPointF(130, 690), QPointF(870, 660)}) {
        // The branches come first and the blossom over them, in an oval centred 230 above the foot
        // that reaches up to 144 to the side and 84 up or down. Taking the distance evenly from 0
        // to 120 packs the blossom more densely towards the middle.
        s.branch(base, M_PI / 2, 110, 16, 4, QColor(100, 70, 50));
        for (int i = 0; i < 90; ++i) {
            const double a = s.random(0, 2 * M_PI);
            const double r = s.random(0, 120);
            p.setPen(Qt::NoPen);
            p.setBrush(s.random(0, 1) < 0.5 ? QColor(250, 190, 215) : QColor(255, 225, 235));
            p.drawEllipse(base + QPointF(std::cos(a) * r * 1.2, -230 + std::sin(a) * r * 0.7), 12, 12);
        }
    }
    for (int i = 0; i < 180; ++i) {
        static const QColor colours[] = {QColor(255, 240, 90), QColor(255, 255, 255), QColor(240, 120, 170),
                                         QColor(170, 120, 230)};
        p.setBrush(colours[i % 4]);
        const double y = s.random(640, H);
        // Flowers grow towards the viewer: the radius is 3 at y 640 and about 6.2 at the lower
        // edge.
        p.drawEllipse(QPointF(s.random(0, W), y), 3 + (y - 640) / 40, 3 + (y - 640) / 40);
    }
}

void winterLake(Scene& s)
{
    QPainter& p = s.p;
    s.sky(430, {{0, QColor(120, 140, 170)}, {1, QColor(215, 225, 235)}});
    // Both ranges end at 440, where the ice begins. The band drawn next covers what dips below
    // that line.
    s.fill(s.ridge(420, 160, 24, 40, 440), QColor(190, 200, 215));
    s.fill(s.ridge(430, 80, 30, 20, 440), QColor(160, 175, 195));
    s.band(440, H, QColor(185, 205, 220), QColor(150, 175, 200));
    p.setPen(QPen(QColor(255, 255, 255, 110), 2));
    for (int i = 0; i < 25; ++i) {
        const double x = s.random(0, W);
        const double y = s.random(450, 590);
        p.drawLine(QPointF(x, y), QPointF(x + s.random(30, 90), y + s.random(-3, 3)));
    }
    const QPainterPath bank = Scene::shore(610, {300, 580}, {650, 630}, 600);
    s.fill(bank, QColor(246, 249, 253));
    // A cabin with a lit window.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 60, 50));
    p.drawRect(QRectF(700, 540, 120, 70));
    p.setBrush(QColor(255, 220, 130));
    p.drawRect(QRectF(735, 560, 24, 22));
    p.setBrush(QColor(250, 252, 255));
    p.drawPolygon(QPolygonF({QPointF(685, 545), QPointF(760, 490), QPointF(835, 545)}));
    p.setBrush(QColor(90, 70, 60));
    // The chimney comes after the roof. The slope lies between about 512 and 522 at this place, so
    // the lower end at 525 sinks into the roof and leaves no gap.
    p.drawRect(QRectF(790, 495, 14, 30));
    // Bare trees, slightly tilted at random. With a depth of 5 one tree takes 111 segments.
    for (const double x : {120.0, 230.0, 930.0})
        s.branch({x, 700}, M_PI / 2 + s.random(-0.1, 0.1), 120, 12, 5, QColor(60, 55, 60));
    s.flakes(260, 0, H, 3.0, QColor(255, 255, 255, 220));
}

void desert(Scene& s)
{
    QPainter& p = s.p;
    // The last two stops are equal, so the sky keeps one colour from y 476 downwards. The whole
    // scene takes no random number.
    s.sky(H, {{0, QColor(60, 130, 215)}, {0.45, QColor(170, 200, 225)}, {0.62, QColor(245, 215, 165)}, {1, QColor(245, 215, 165)}});
    s.sun({250, 150}, 45, QColor(255, 252, 230), QColor(255, 245, 200));
    // A row holds the base line, the height of the waves, the phase and the two colours. Rows go
    // from far to near and must stay in that order, since a nearer dune covers the one before it;
    // different phases keep the crests from lining up.
    const struct {
        double base, amp, phase;
        QColor light, shade;
    } dunes[] = {{470, 45, 0.3, QColor(235, 190, 120), QColor(210, 160, 95)},
                 {540, 60, 2.4, QColor(225, 170, 95), QColor(195, 140, 70)},
                 {630, 70, 4.1, QColor(215, 150, 75), QColor(175, 115, 55)},
                 {720, 60, 5.5, QColor(205, 140, 65), QColor(160, 100, 45)}};
    for (const auto& d : dunes) {
        const QPainterPath dune = s.hills(d.base, d.amp, d.phase);
        // The gradient runs across the full width with a slight tilt: light at both sides and
        // shaded in the middle.
        QLinearGradient g(0, d.base - d.amp, W, d.base);
        g.setColorAt(0, d.light);
        g.setColorAt(0.5, d.shade);
        g.setColorAt(1, d.light);
        s.fill(dune, g);
    }
    // A caravan far away.
    p.setBrush(QColor(110, 70, 40));
    for (int i = 0; i < 4; ++i) {
        const double x = 640 + i * 38;
        const double y = 455 - i * 2;
        p.drawEllipse(QPointF(x, y), 12, 7);
        p.drawEllipse(QPointF(x - 2, y - 7), 5, 5);
        p.drawRect(QRectF(x + 8, y - 16, 3, 12));
        p.drawEllipse(QPointF(x + 12, y - 16), 4, 3);
        p.drawRect(QRectF(x - 8, y + 3, 2, 11));
        p.drawRect(QRectF(x + 6, y + 3, 2, 11));
    }
}

void volcano(Scene& s)
{
    QPainter& p = s.p;
    s.sky(H, {{0, QColor(15, 10, 20)}, {0.5, QColor(70, 20, 25)}, {0.8, QColor(150, 45, 25)}, {1, QColor(60, 20, 15)}});
    // The smoke.
    for (int i = 0; i < 40; ++i) {
        // Moves from 0 to 0.975 along the plume. The puffs drift 260 to the right and 240 up on
        // the way, get lighter, and grow from radii of 40 by 30 towards 130 by 90. The mountain is
        // painted afterwards and hides what lies behind it.
        const double t = i / 40.0;
        QColor c(70 + 40 * t, 55 + 30 * t, 55 + 30 * t, 140);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(512 + s.random(-60, 60) + t * 260, 260 - t * 240 + s.random(-20, 20)), 40 + t * 90,
                      30 + t * 60);
    }
    QPainterPath cone;
    cone.moveTo(80, H);
    cone.cubicTo(300, 560, 420, 330, 460, 300);
    cone.lineTo(565, 300);
    cone.cubicTo(605, 330, 720, 560, 950, H);
    cone.closeSubpath();
    s.fill(cone, Scene::downward(300, H, QColor(70, 40, 35), QColor(25, 15, 15)));
    // Here the sun serves as the glow of the crater. It follows the cone, so the light spills over
    // the rim.
    s.sun({512, 300}, 40, QColor(255, 230, 120), QColor(255, 120, 40));
    // The lava runs down the flanks.
    for (const auto& run : {std::array<double, 6>{490, 310, 420, 450, 360, 700}, std::array<double, 6>{540, 310, 600, 470, 700, 720},
                           std::array<double, 6>{520, 310, 510, 500, 540, 760}}) {
        QPainterPath lava;
        lava.moveTo(run[0], run[1]);
        // The six numbers are the start, the control point and the end of one stream. The path is
        // stroked twice, wide and translucent first, then narrow and bright, which gives a hot
        // core with a glow.
        lava.quadTo(run[2], run[3], run[4], run[5]);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 90, 20, 120), 22, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(lava);
        p.setPen(QPen(QColor(255, 190, 60), 7, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(lava);
    }
    // The fountain of fire.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 260; ++i) {
        const double a = s.random(M_PI * 0.25, M_PI * 0.75);
        const double v = s.random(60, 260);
        const double t = s.random(0.2, 1.0);
        // Places a spark as a thrown body: it moves in direction `a` at speed `v` for the time `t`
        // and falls back by 120 * t * t. Straight up with v 200 and t 0.5 gives y 300 - 100 + 30 =
        // 230; slow sparks with a large t end below the rim.
        const QPointF at(512 + std::cos(a) * v * t, 300 - std::sin(a) * v * t + 120 * t * t);
        p.setBrush(s.random(0, 1) < 0.5 ? QColor(255, 210, 80) : QColor(255, 110, 30));
        const double r = s.random(2, 6);
        p.drawEllipse(at, r, r);
    }
}

// An animal drawn from ellipses, facing right when `dir` is 1 and left when it is -1.
void bear(Scene& s, QPointF at, double size, double dir, const QColor& fur)
{
    QPainter& p = s.p;
    // The figure is drawn in its own units around the centre of the trunk; restore gives the scene
    // its coordinates, pen and brush back.
    p.save();
    p.translate(at);
    // A `dir` of -1 makes the horizontal factor negative, which mirrors the animal. At size 150
    // the factor is 1.5, so the trunk's radii of 90 and 55 become 135 and 82.5.
    p.scale(dir * size / 100, size / 100);
    p.setPen(Qt::NoPen);
    const QColor dark = fur.darker(130);
    // The legs of the far side are darker and come before the trunk, which covers their upper
    // ends; the near pair follows after it.
    p.setBrush(dark);
    for (const double x : {-55.0, 40.0})
        p.drawRoundedRect(QRectF(x, 10, 24, 60), 10, 10);
    p.setBrush(fur);
    p.drawEllipse(QPointF(0, 0), 90, 55);
    p.drawEllipse(QPointF(-60, -25), 40, 35);  // the hump of the back
    for (const double x : {-75.0, 55.0})
        p.drawRoundedRect(QRectF(x, 15, 26, 58), 11, 11);
    p.drawEllipse(QPointF(95, -30), 38, 32);
    p.drawEllipse(QPointF(85, -62), 11, 11);
    p.drawEllipse(QPointF(110, -60), 11, 11);
    p.setBrush(fur.lighter(135));
    p.drawEllipse(QPointF(124, -22), 20, 14);
    p.setBrush(QColor(25, 20, 20));
    p.drawEllipse(QPointF(140, -26), 6, 5);
    p.drawEllipse(QPointF(104, -38), 4, 4);
    p.restore();
}

void bearsAndCubs(Scene& s)
{
    s.sky(440, {{0, QColor(120, 180, 235)}, {1, QColor(215, 235, 245)}});
    s.cloud({780, 110}, 50, QColor(255, 255, 255, 230));
    for (int i = 0; i < 45; ++i)
        s.pine(s.random(-20, W + 20), 460 + s.random(-10, 15), s.random(140, 230), QColor(40, 90, 60));
    // Follows the trees so that the meadow covers their feet.
    s.fill(s.hills(470, 12, 0.7), Scene::downward(440, H, QColor(120, 170, 80), QColor(80, 130, 50)));
    bear(s, {420, 560}, 150, 1, QColor(120, 80, 45));
    // The two small ones face left, towards the large one that faces right.
    bear(s, {720, 640}, 70, -1, QColor(140, 95, 55));
    bear(s, {830, 600}, 60, -1, QColor(130, 88, 50));
    QPainter& p = s.p;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 120; ++i) {
        p.setBrush(i % 3 ? QColor(255, 240, 110) : QColor(255, 255, 255));
        p.drawEllipse(QPointF(s.random(0, W), s.random(680, H)), 4, 4);
    }
}

// Draws a head seen from the front around `at`, in units where 100 equals `size`. The ears come
// before the head, which covers their lower ends.
void kitten(Scene& s, QPointF at, double size, const QColor& fur, const QColor& eyes)
{
    QPainter& p = s.p;
    p.save();
    p.translate(at);
    p.scale(size / 100, size / 100);
    p.setPen(Qt::NoPen);
    p.setBrush(fur);
    p.drawPolygon(QPolygonF({QPointF(-80, -30), QPointF(-70, -115), QPointF(-20, -75)}));
    p.drawPolygon(QPolygonF({QPointF(80, -30), QPointF(70, -115), QPointF(20, -75)}));
    p.setBrush(QColor(245, 170, 180));
    p.drawPolygon(QPolygonF({QPointF(-68, -45), QPointF(-64, -98), QPointF(-32, -72)}));
    p.drawPolygon(QPolygonF({QPointF(68, -45), QPointF(64, -98), QPointF(32, -72)}));
    p.setBrush(fur);
    p.drawEllipse(QPointF(0, 0), 92, 80);
    p.setBrush(fur.darker(115));
    for (const double x : {-25.0, 0.0, 25.0})
        p.drawRoundedRect(QRectF(x - 5, -78, 10, 28), 5, 5);  // the stripes of the forehead
    // The layers of an eye go from the white through the iris and a narrow pupil to a glint. The
    // glint is shifted to the right in both eyes, as from a single light, not mirrored.
    for (const double x : {-36.0, 36.0}) {
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(x, -8), 22, 24);
        p.setBrush(eyes);
        p.drawEllipse(QPointF(x, -6), 17, 19);
        p.setBrush(QColor(20, 20, 25));
        p.drawEllipse(QPointF(x, -5), 8, 15);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(x + 6, -14), 5, 5);
    }
    p.setBrush(fur.lighter(125));
    p.drawEllipse(QPointF(-16, 34), 22, 16);
    p.drawEllipse(QPointF(16, 34), 22, 16);
    p.setBrush(QColor(240, 130, 150));
    p.drawPolygon(QPolygonF({QPointF(-9, 20), QPointF(9, 20), QPointF(0, 30)}));
    p.setPen(QPen(QColor(60, 50, 50, 180), 2));
    // `dir` mirrors the whiskers. They start close together beside the mouth and fan out: 7 apart
    // at the inner end, 14 at the outer one.
    for (const double dir : {-1.0, 1.0})
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(dir * 30, 30 + i * 7), QPointF(dir * 105, 18 + i * 14));
    p.restore();
}

void kittens(Scene& s)
{
    QPainter& p = s.p;
    s.sky(H, {{0, QColor(252, 232, 200)}, {1, QColor(230, 185, 140)}});
    // A cushion, the basket, three kittens and a ball of wool.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(170, 60, 70));
    p.drawRoundedRect(QRectF(120, 560, 780, 160), 70, 70);
    kitten(s, {340, 470}, 110, QColor(170, 170, 175), QColor(120, 190, 90));
    kitten(s, {530, 440}, 125, QColor(235, 150, 70), QColor(110, 170, 230));
    kitten(s, {715, 480}, 105, QColor(245, 240, 235), QColor(90, 170, 200));
    // The basket follows the kittens and hides their chins, so that they seem to sit inside it.
    QPainterPath basket;
    basket.moveTo(170, 520);
    basket.lineTo(860, 520);
    basket.lineTo(810, 700);
    basket.lineTo(220, 700);
    basket.closeSubpath();
    s.fill(basket, Scene::downward(520, 700, QColor(205, 150, 90), QColor(150, 100, 55)));
    p.setPen(QPen(QColor(130, 85, 45), 3));
    // The factor 0.28 follows the slanting sides, which move in by 50 over a height of 180. At y
    // 620 the strand runs from 198 to 832.
    for (double y = 545; y < 700; y += 25)
        p.drawLine(QPointF(170 + (y - 520) * 0.28, y), QPointF(860 - (y - 520) * 0.28, y));
    // The lower ends are pulled 8 percent towards the middle at 512, because the basket narrows: a
    // strand at 200 ends near 225.
    for (double x = 200; x < 860; x += 40)
        p.drawLine(QPointF(x, 522), QPointF(x + (512 - x) * 0.08, 698));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 175, 115));
    p.drawRoundedRect(QRectF(155, 505, 720, 26), 13, 13);
    p.setBrush(QColor(90, 120, 200));
    p.drawEllipse(QPointF(905, 690), 52, 52);
    p.setPen(QPen(QColor(60, 85, 160), 3));
    p.setBrush(Qt::NoBrush);
    // drawArc takes sixteenths of a degree, hence the factor 16: the threads start at 30 degrees
    // and sweep 200. Their frames shrink and shift with i, so the arcs lie within one another.
    for (int i = 0; i < 5; ++i)
        p.drawArc(QRectF(860 + i * 6, 645 + i * 4, 90 - i * 12, 90 - i * 8), 30 * 16, 200 * 16);
}

void lionCub(Scene& s)
{
    QPainter& p = s.p;
    s.sky(470, {{0, QColor(250, 180, 100)}, {1, QColor(255, 230, 170)}});
    s.sun({170, 380}, 60, QColor(255, 240, 190), QColor(255, 210, 130));
    // An acacia on the plain.
    p.setPen(QPen(QColor(70, 45, 30), 10, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(800, 470), QPointF(790, 340));
    p.drawLine(QPointF(792, 380), QPointF(740, 320));
    p.drawLine(QPointF(795, 370), QPointF(860, 315));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 90, 40));
    p.drawEllipse(QPointF(800, 310), 150, 30);
    p.drawEllipse(QPointF(760, 295), 80, 22);
    // Starts 5 units above the end of the sky, so the two areas overlap without a seam.
    s.band(465, H, QColor(215, 175, 90), QColor(170, 130, 55));
    p.setPen(QPen(QColor(150, 110, 45), 2));
    for (int i = 0; i < 400; ++i) {
        const double x = s.random(0, W);
        const double y = s.random(470, H);
        // Blades grow with nearness, from 6 at the horizon to about 27 at the lower edge.
        const double h = 6 + (y - 470) / 14;
        p.drawLine(QPointF(x, y), QPointF(x + s.random(-4, 4), y - h));
    }
    // The cub, sitting and facing us, its tail curled beside it.
    const QColor fur(212, 150, 75);
    const QColor pale(245, 222, 180);
    QPainterPath tail;
    tail.moveTo(620, 680);
    tail.cubicTo(720, 700, 760, 640, 735, 585);
    // The cub is built from back to front: tail, trunk, front legs, paws, ears, ruff, head and
    // face. Moving a part changes what it hides.
    p.setPen(QPen(fur.darker(108), 16, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tail);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 65, 35));
    p.drawEllipse(QPointF(733, 578), 14, 20);
    p.setBrush(fur.darker(108));
    p.drawEllipse(QPointF(512, 605), 150, 120);
    p.setBrush(QColor(180, 115, 55, 140));  // the spots of a young lion
    for (int i = 0; i < 16; ++i)
        p.drawEllipse(QPointF(512 + s.random(-125, 125), 560 + s.random(20, 120)), 9, 6);
    p.setBrush(fur);
    p.drawRoundedRect(QRectF(420, 620, 60, 120), 28, 28);
    p.drawRoundedRect(QRectF(545, 620, 60, 120), 28, 28);
    p.setBrush(pale);
    p.drawEllipse(QPointF(450, 735), 40, 22);
    p.drawEllipse(QPointF(575, 735), 40, 22);
    p.setPen(QPen(fur.darker(140), 3));
    for (const double x : {437.0, 450.0, 463.0, 562.0, 575.0, 588.0})
        p.drawLine(QPointF(x, 722), QPointF(x, 740));
    p.setPen(Qt::NoPen);
    for (const double x : {-112.0, 112.0}) {
        p.setBrush(QColor(120, 70, 35));
        p.drawEllipse(QPointF(512 + x, 318), 48, 44);
        p.setBrush(QColor(235, 200, 150));
        p.drawEllipse(QPointF(512 + x * 0.97, 326), 26, 24);
    }
    // The ruff of fur round the face, then the head and its tuft.
    QPainterPath ruff;
    // Points lie 10 degrees apart and alternate between radii of 150 and 172, which gives a jagged
    // edge. The point for 36 falls on the one for 0; the count must stay even, or the radii would
    // differ there and leave a step.
    for (int i = 0; i <= 36; ++i) {
        const double a = M_PI * 2 * i / 36;
        const double r = i % 2 ? 150 : 172;
        const QPointF pt(512 + std::cos(a) * r, 430 + std::sin(a) * r * 0.9);
        // The first point has to start the path; a line without a moveTo would begin at the
        // origin.
        i ? ruff.lineTo(pt) : ruff.moveTo(pt);
    }
    s.fill(ruff, fur.darker(118));
    p.setBrush(fur);
    p.drawEllipse(QPointF(512, 420), 148, 132);
    p.setBrush(fur.darker(125));
    // Five tufts, highest in the middle: the tips lie at 262, 254, 246, 254 and 262. The head's
    // colour darkened sets them off from it.
    for (int i = -2; i <= 2; ++i)
        p.drawPolygon(QPolygonF({QPointF(512 + i * 16 - 12, 296), QPointF(512 + i * 18, 262 - (2 - std::abs(i)) * 8),
                                 QPointF(512 + i * 16 + 12, 296)}));
    p.setBrush(QColor(170, 110, 55, 120));
    for (const double x : {-30.0, 0.0, 30.0})
        p.drawEllipse(QPointF(512 + x, 335), 6, 14);
    // Eyes of amber lined with white.
    for (const double x : {-56.0, 56.0}) {
        p.setBrush(QColor(255, 245, 225));
        p.drawEllipse(QPointF(512 + x, 408), 30, 23);
        p.setBrush(QColor(60, 40, 25));
        p.drawEllipse(QPointF(512 + x, 404), 22, 19);
        p.setBrush(QColor(215, 150, 40));
        p.drawEllipse(QPointF(512 + x, 405), 18, 17);
        p.setBrush(QColor(25, 20, 20));
        p.drawEllipse(QPointF(512 + x, 406), 9, 10);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(512 + x + 6, 399), 4, 4);
    }
    // The muzzle in two lobes, the nose and the chin.
    p.setBrush(pale);
    p.drawEllipse(QPointF(512, 470), 36, 30);
    p.drawEllipse(QPointF(482, 498), 42, 32);
    p.drawEllipse(QPointF(542, 498), 42, 32);
    p.drawEllipse(QPointF(512, 530), 26, 16);
    p.setBrush(QColor(160, 95, 85));
    QPainterPath nose;
    nose.moveTo(486, 466);
    nose.quadTo(512, 456, 538, 466);
    nose.quadTo(530, 484, 512, 492);
    nose.quadTo(494, 484, 486, 466);
    p.drawPath(nose);
    p.setBrush(QColor(110, 70, 50));
    for (const double x : {-1.0, 1.0})
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(512 + x * (20 + i * 12), 500 + (i % 2) * 8), 2.5, 2.5);
    p.setPen(QPen(QColor(100, 60, 45), 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(512, 492), QPointF(512, 508));
    // The arcs go from 200 to 340 degrees, the lower part of their frames. The frames touch at x
    // 512, where the line from the nose comes down, and so form the two halves of the mouth.
    p.drawArc(QRectF(478, 492, 34, 30), 200 * 16, 140 * 16);
    p.drawArc(QRectF(512, 492, 34, 30), 200 * 16, 140 * 16);
    p.setPen(QPen(QColor(255, 255, 255, 200), 2));
    for (const double dir : {-1.0, 1.0})
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(512 + dir * 60, 500 + i * 8), QPointF(512 + dir * 140, 480 + i * 18));
}

void tropicalFish(Scene& s)
{
    QPainter& p = s.p;
    s.sky(H, {{0, QColor(20, 150, 210)}, {0.6, QColor(10, 90, 160)}, {1, QColor(5, 40, 90)}});
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        const double x = s.random(0, W);
        p.setBrush(QColor(255, 255, 255, 28));
        // Shafts of light, wider at the bottom than at the top. The low alpha lets the water show
        // through and makes crossing shafts brighter.
        p.drawPolygon(QPolygonF({QPointF(x, 0), QPointF(x + 60, 0), QPointF(x + 240, H), QPointF(x + 120, H)}));
    }
    // Corals and weeds on the bottom.
    s.fill(s.hills(720, 15, 0.2), QColor(200, 180, 130));
    static const QColor corals[] = {QColor(240, 110, 130), QColor(250, 160, 70), QColor(170, 90, 200),
                                    QColor(240, 90, 80)};
    // Corals are trees of depth 3, drawn with 27 segments each. branch leaves its own pen behind,
    // so the weeds set theirs afterwards.
    for (int i = 0; i < 9; ++i)
        s.branch({s.random(0, W), 735}, M_PI / 2 + s.random(-0.2, 0.2), s.random(50, 90), 14, 3, corals[i % 4]);
    p.setPen(QPen(QColor(40, 150, 90), 8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 8; ++i) {
        const double x = s.random(0, W);
        QPainterPath weed;
        weed.moveTo(x, H);
        weed.cubicTo(x - 30, 650, x + 30, 600, x - 10, s.random(470, 560));
        p.drawPath(weed);
    }
    // The big fish: orange with white bands edged in black.
    p.save();
    // The fish is drawn around its own centre, with the tail on the negative side and the mouth at
    // 220.
    p.translate(500, 360);
    QPainterPath body;
    body.moveTo(220, 0);
    body.cubicTo(200, -120, -120, -140, -190, 0);
    body.cubicTo(-120, 140, 200, 120, 220, 0);
    QPainterPath tail;
    tail.moveTo(-170, 0);
    tail.cubicTo(-260, -110, -300, -90, -290, -60);
    tail.lineTo(-250, 0);
    tail.lineTo(-290, 60);
    tail.cubicTo(-300, 90, -260, 110, -170, 0);
    // Tail and fin go under the body, which covers the places where they join it.
    s.fill(tail, QColor(245, 120, 30));
    QPainterPath fin;
    fin.moveTo(-60, -95);
    fin.cubicTo(-20, -190, 80, -170, 110, -85);
    s.fill(fin, QColor(245, 120, 30));
    s.fill(body, QColor(250, 130, 35));
    // The bands are ellipses 140 high, taller than the body at their places; the clip cuts them
    // off along its outline. It has to be lifted again before anything outside the body is drawn.
    p.setClipPath(body);
    for (const double x : {130.0, 10.0, -120.0}) {
        p.setBrush(QColor(20, 20, 20));
        // The white ellipse has a radius 8 smaller than the black one, which leaves the dark edge
        // on either side of the band.
        p.drawEllipse(QPointF(x, 0), 34, 140);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(x, 0), 26, 140);
    }
    p.setClipping(false);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(170, -25), 20, 20);
    p.setBrush(QColor(20, 20, 20));
    p.drawEllipse(QPointF(174, -25), 12, 12);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(178, -30), 4, 4);
    p.restore();
    // Small blue fish and bubbles.
    for (int i = 0; i < 7; ++i) {
        const QPointF c(s.random(60, 960), s.random(120, 620));
        // Leaves out a small fish whose centre lies within 280 of the big one, so fewer than seven
        // may appear. The position is drawn before the test, so its random numbers are used up
        // either way.
        if (QLineF(c, QPointF(500, 360)).length() < 280)
            continue;
        p.setBrush(QColor(60, 120, 240));
        p.drawEllipse(c, 26, 12);
        p.drawPolygon(QPolygonF({c + QPointF(-20, 0), c + QPointF(-38, -12), c + QPointF(-38, 12)}));
        p.setBrush(QColor(250, 220, 60));
        p.drawEllipse(c + QPointF(-6, 0), 8, 10);
    }
    p.setPen(QPen(QColor(255, 255, 255, 160), 2));
    p.setBrush(QColor(255, 255, 255, 40));
    for (int i = 0; i < 30; ++i) {
        const double r = s.random(3, 10);
        // The bubbles rise around x 730, just in front of the big fish's mouth at 720.
        p.drawEllipse(QPointF(730 + s.random(-20, 40), s.random(20, 300)), r, r);
    }
}

// Takes the painter alone and uses no random numbers, so two calls with equal arguments draw the
// same horse, which the reflection needs. `at` is the origin of the figure's own units, 300 of
// which equal `size`.
void horse(QPainter& p, QPointF at, double size, const QColor& colour)
{
    p.save();
    p.translate(at);
    p.scale(size / 300, size / 300);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(50, 80, 190, 90));  // the body
    QPainterPath neck;
    neck.moveTo(190, 110);
    neck.cubicTo(215, 60, 235, 25, 255, 10);
    neck.lineTo(280, 35);
    neck.cubicTo(260, 60, 245, 110, 238, 135);
    neck.closeSubpath();
    p.drawPath(neck);
    QPainterPath head;
    head.moveTo(250, 5);
    head.cubicTo(275, -5, 300, 40, 320, 62);
    head.cubicTo(325, 75, 305, 82, 295, 72);
    head.cubicTo(285, 60, 270, 50, 262, 40);
    head.closeSubpath();
    p.drawPath(head);
    p.drawPolygon(QPolygonF({QPointF(252, 8), QPointF(258, -18), QPointF(266, 6)}));  // the ear
    // Legs: front ones straight, hind ones bent at the hock.
    QPen leg(colour, 13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // The legs are strokes, not areas; the round joins smooth the bend at the middle joint.
    p.setPen(leg);
    p.drawPolyline(QPolygonF({QPointF(215, 150), QPointF(222, 210), QPointF(224, 268)}));
    p.drawPolyline(QPolygonF({QPointF(195, 150), QPointF(190, 210), QPointF(200, 266)}));
    p.drawPolyline(QPolygonF({QPointF(85, 150), QPointF(100, 205), QPointF(88, 268)}));
    p.drawPolyline(QPolygonF({QPointF(70, 145), QPointF(72, 205), QPointF(60, 266)}));
    // Mane and tail.
    QPen hair(colour.darker(140), 9, Qt::SolidLine, Qt::RoundCap);
    p.setPen(hair);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 6; ++i)
        p.drawLine(QPointF(250 - i * 10, 12 + i * 18), QPointF(232 - i * 12, 25 + i * 20));
    QPainterPath tailPath;
    tailPath.moveTo(55, 105);
    tailPath.cubicTo(20, 110, 15, 170, 30, 215);
    p.setPen(QPen(colour.darker(140), 16, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(tailPath);
    p.restore();
}

void horseBySea(Scene& s)
{
    QPainter& p = s.p;
    s.sky(400, {{0, QColor(110, 150, 210)}, {0.6, QColor(240, 190, 170)}, {1, QColor(255, 210, 150)}});
    s.sun({820, 380}, 40, QColor(255, 240, 190), QColor(255, 200, 130));
    s.band(400, 540, QColor(90, 120, 170), QColor(60, 110, 160));
    s.glitter(820, 400, 540, 140, QColor(255, 230, 170));
    s.band(540, H, QColor(200, 170, 140), QColor(225, 195, 150));
    p.setPen(QPen(QColor(255, 255, 255, 170), 3));
    for (int i = 0; i < 4; ++i) {
        const double y = 548 + i * 9;
        p.drawLine(QPointF(s.random(0, 200), y), QPointF(s.random(600, W), y));
    }
    horse(p, {330, 380}, 360, QColor(70, 45, 35));
    // Its reflection in the wet sand.
    p.save();
    p.setOpacity(0.25);
    // Maps y to 1404 - y and so mirrors at 702. That is where the hooves stand: 380 + 268 * 360 /
    // 300 is about 702. A change to the horse's place or size needs a new axis here. What falls
    // below 768 is cut off.
    p.translate(0, 2 * 702);
    p.scale(1, -1);
    // Must have the same arguments as the upright horse, or figure and reflection no longer match.
    horse(p, {330, 380}, 360, QColor(70, 45, 35));
    p.restore();
    s.bird({160, 170}, 12, QColor(70, 60, 80));
    s.bird({200, 200}, 9, QColor(70, 60, 80));
}

}  // namespace

const QStringList& builtInPictureTitles()
{
    // The order has to match the scene table in drawBuiltInPicture: the title at index 0 belongs
    // to picture 1. The list is built on the first call and lives until the program ends, so the
    // returned reference stays valid.
    static const QStringList titles = {
        QStringLiteral("Panorama cittadino"),  QStringLiteral("Tramonto sul mare"),
        QStringLiteral("Tramonto in montagna"), QStringLiteral("Tramonto al mare"),
        QStringLiteral("Foresta di ghiaccio"), QStringLiteral("Spiagge tropicali"),
        QStringLiteral("Primavera al lago"),   QStringLiteral("Inverno al lago"),
        QStringLiteral("Deserto"),             QStringLiteral("Vulcano in eruzione"),
        QStringLiteral("Orsi e cuccioli"),     QStringLiteral("Gattini"),
        QStringLiteral("Cucciolo di leone"),   QStringLiteral("Pesce tropicale"),
        QStringLiteral("Cavallo al mare"),
    };
    return titles;
}

QImage drawBuiltInPicture(int n, QSize size)
{
    // Picture n uses entry n - 1. The table must hold as many entries as BuiltInPictures says,
    // since the range check below relies on that number. The place of an entry also decides its
    // file name, and moving one changes its seed.
    static void (*const scenes[])(Scene&) = {cityPanorama, seaSunset,    mountainSunset, beachSunset, iceForest,
                                             tropicalBeaches, springLake, winterLake,     desert,      volcano,
                                             bearsAndCubs,    kittens,    lionCub,        tropicalFish, horseBySea};
    QImage image(size, QImage::Format_RGB32);
    // A new QImage has undefined contents; black shows wherever a scene paints nothing and is also
    // the result for a number out of range.
    image.fill(Qt::black);
    // Must come before the table is indexed and before a painter is opened, as an empty size gives
    // an image that cannot be painted on.
    if (n < 1 || n > BuiltInPictures || size.isEmpty())
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Width and height are scaled separately, so a size with other proportions than 4 to 3
    // stretches the picture instead of cropping it: 512 x 768 halves the widths and keeps the
    // heights.
    p.scale(size.width() / W, size.height() / H);
    Scene scene(p, quint32(n) * 7919u);
    scenes[n - 1](scene);
    return image;
}

// Returns true when the missing pictures and the help documents could be written. Calling it again
// is cheap, since files already there are not drawn anew.
bool installBuiltInFiles()
{
    bool all = true;
    for (int n = 1; n <= BuiltInPictures; ++n) {
        const QString path = builtInPicturePath(n);
        // Looks at the presence of the file, not at its contents: a picture that the user replaced
        // is kept, and a changed scene does not reach a folder that already has the file.
        if (QFileInfo::exists(path))
            continue;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        // The picture is encoded in memory first. The && chain stops at the first failure, so a
        // failed encoding does not touch the file.
        const bool written = buffer.open(QIODevice::WriteOnly) && drawBuiltInPicture(n).save(&buffer, "BMP") &&
                             platform::TextFile::writeBytes(path, bytes);
        // A failure is remembered, but the loop goes on, so one bad file does not keep the others
        // from being written.
        all = all && written;
    }
    // The call stands on the left of && on purpose of order: it runs even when a picture failed,
    // whereas `all && ...` would skip it.
    return installHelpDocuments() && all;
}

}  // namespace shell#include "platform/TextFile.h"

