/*
 * Draws the program's icons with QPainter instead of loading them from image files. A Picture
 * combines a main shape, an optional small badge and an optional check mark; render() paints them
 * in that order on a transparent pixmap. All drawing code works on a grid of 16 by 16 units, which
 * render() scales to the wanted size. Two tables map image indices to pictures, and their icons
 * are built once, on first request, then kept. Building pixmaps needs a running QGuiApplication,
 * so no icon may be asked for before it exists.
 */
#include "pagekit/images.h"

#include <QPainter>
#include <QPainterPath>
#include <QVector>
#include <cmath>

namespace dv::images {
namespace {

// The main motif of a picture. A new value needs its own case in drawShape(), or the picture comes
// out without a motif.
enum class Shape
{
    None,
    Cabinet, // a tree's root: the archive
    Folder,
    OpenFolder,
    Page,
    MissingPage,
    Pages, // several documents
    TemplatePage,
    Table,
    Field,
    Magnifier, // a stored query
    Chain,     // a link list
    Person,    // a client
    Check,     // the check mark alone
    Cylinder,  // the database
    First,
    Prior,
    Next,
    Last,
    Refresh,
    Undo,
    Cross,
    Floppy,
    Door,
    Help,
    Gear,
};

// A small addition painted over the shape, towards the right edge: the star in the upper corner,
// the others in the lower half or just above it.
enum class Badge
{
    None,
    Star,  // new
    Cross, // close
    Lock,  // read-only
    Magnifier,
    Chain,
};

// The tables below fill this by position: shape, badge, marked. To set the mark without a badge,
// Badge::None must be written out, as in {Shape::Table, Badge::None, true}.
struct Picture
{
    Shape shape;
    Badge badge = Badge::None;
    // Adds the red check mark on top of shape and badge.
    bool marked = false;
};

const QColor outline(0x44, 0x4b, 0x55);
const QColor paper(0xfd, 0xfd, 0xfb);
const QColor folderYellow(0xf3, 0xc2, 0x4f);
const QColor blue(0x35, 0x78, 0xd4);
const QColor red(0xd6, 0x33, 0x2b);
const QColor green(0x2d, 0x9a, 0x4e);
const QColor grey(0x9a, 0xa3, 0xad);
const QColor wood(0xb9, 0x83, 0x4f);

// Widths are in grid units, not pixels: a width of 1 becomes 2 pixels in a 32-pixel icon. Many
// coordinates end in .5 because a line of width 1 at 1.5 covers exactly 1 to 2, one whole pixel at
// size 16.
QPen pen(const QColor& c, qreal w = 1.0)
{
    QPen p(c, w);
    p.setJoinStyle(Qt::RoundJoin);
    p.setCapStyle(Qt::RoundCap);
    return p;
}

void drawFolder(QPainter& p, bool open)
{
    p.setPen(pen(folderYellow.darker(170)));
    p.setBrush(folderYellow.darker(115));
    // The back of the folder with its tab at the upper left. It goes first, so the lighter front
    // can cover its lower part.
    p.drawPolygon(QPolygonF({{1.5, 13.5}, {1.5, 3.5}, {5.5, 3.5}, {7, 5}, {13.5, 5}, {13.5, 13.5}}));
    p.setBrush(folderYellow);
    if (open)
        p.drawPolygon(QPolygonF({{1.5, 13.5}, {4, 7.5}, {15, 7.5}, {12.5, 13.5}}));
    else
        p.drawRect(QRectF(1.5, 6.5, 12, 7));
}

void drawPage(QPainter& p, const QColor& fill, const QColor& line, Qt::PenStyle style = Qt::SolidLine)
{
    QPen border = pen(line);
    border.setStyle(style);
    p.setPen(border);
    p.setBrush(fill);
    p.drawPolygon(QPolygonF({{3.5, 1.5}, {9.5, 1.5}, {12.5, 4.5}, {12.5, 14.5}, {3.5, 14.5}}));
    // The fold of the cut corner, drawn with the same pen as the border; a dotted border therefore
    // gets a dotted fold.
    p.drawPolyline(QPolygonF({{9.5, 1.5}, {9.5, 4.5}, {12.5, 4.5}}));
}

// Lines are 2 units apart: y0 = 7 and count = 4 give lines at 7, 9, 11 and 13.
void drawTextLines(QPainter& p, qreal x0, qreal x1, qreal y0, int count)
{
    p.setPen(pen(grey));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(x0, y0 + 2 * i), QPointF(x1, y0 + 2 * i));
}

void drawMagnifier(QPainter& p, QPointF centre, qreal radius)
{
    p.setPen(pen(outline, 1.2));
    p.setBrush(QColor(0xd8, 0xea, 0xfb));
    p.drawEllipse(centre, radius, radius);
    // About the cosine of 45 degrees, so the handle starts on the rim of the lens. With radius 4.2
    // around (6.5, 6.5), d is about 2.98 and the handle runs from about (9.5, 9.5) to (14.5,
    // 14.5).
    const qreal d = radius * 0.71;
    p.setPen(pen(wood.darker(130), radius * 0.7));
    p.drawLine(centre + QPointF(d, d), centre + QPointF(radius * 1.9, radius * 1.9));
}

// Draws two rounded links lying on one axis, then tilted by 45 degrees so that the chain rises to
// the right. Translation and rotation stay between save() and restore(), so later drawing is not
// affected.
void drawChain(QPainter& p, QPointF centre, qreal size)
{
    p.save();
    p.translate(centre);
    p.rotate(-45);
    p.setBrush(Qt::NoBrush);
    // The two links together are exactly size long and overlap in the middle. For size 12, w is
    // 7.44: the first reaches from -6 to 1.44 and the second from -1.44 to 6, an overlap of 2.88.
    const qreal w = size * 0.62, h = size * 0.36;
    p.setPen(pen(blue.darker(130), size * 0.16));
    p.drawRoundedRect(QRectF(-w + size * 0.12, -h / 2, w, h), h / 2, h / 2);
    p.setPen(pen(blue, size * 0.16));
    p.drawRoundedRect(QRectF(-size * 0.12, -h / 2, w, h), h / 2, h / 2);
    p.restore();
}

void drawStar(QPainter& p, QPointF c, qreal r)
{
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        // Ten points, 36 degrees apart, starting at the top. Even points are tips at radius r, odd
        // ones notches at 0.45 r. The sine is negated below because y grows downwards in the
        // painter.
        const qreal a = M_PI / 2 + i * M_PI / 5;
        const qreal rr = i % 2 ? r * 0.45 : r;
        star << c + QPointF(rr * std::cos(a), -rr * std::sin(a));
    }
    p.setPen(pen(QColor(0xc0, 0x8a, 0x00), 0.8));
    p.setBrush(QColor(0xff, 0xd8, 0x3a));
    p.drawPolygon(star);
}

void drawCross(QPainter& p, QRectF r, qreal width)
{
    p.setPen(pen(red, width));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

// The direction follows from the arguments: with tipX left of baseX the triangle points left, as
// in (4, 11.5), otherwise right, as in (12, 4.5).
void drawTriangle(QPainter& p, qreal tipX, qreal baseX)
{
    p.setPen(pen(green.darker(140)));
    p.setBrush(green);
    p.drawPolygon(QPolygonF({{tipX, 8}, {baseX, 3}, {baseX, 13}}));
}

void drawBar(QPainter& p, qreal x)
{
    p.setPen(pen(green.darker(140)));
    p.setBrush(green);
    p.drawRect(QRectF(x, 3, 2, 10));
}

// The head is drawn pointing right with its tip at the origin, then moved and turned. Positive
// angles turn clockwise on the screen: 0 points right, 60 down to the right, 160 left and slightly
// down.
void drawArrowHead(QPainter& p, QPointF tip, qreal angleDegrees, const QColor& c)
{
    p.save();
    p.translate(tip);
    p.rotate(angleDegrees);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF({{0, 0}, {-4.2, -2.8}, {-4.2, 2.8}}));
    p.restore();
}

// Paints one motif in grid units. Each case sets the pen and brush it needs, itself or through a
// helper, because the previous ones remain in the painter. Later parts cover earlier ones, so the
// order inside a case matters.
void drawShape(QPainter& p, Shape shape)
{
    switch (shape) {
    case Shape::None:
        break;
    case Shape::Cabinet:
        p.setPen(pen(outline));
        p.setBrush(QColor(0xc9, 0xd3, 0xde));
        p.drawRect(QRectF(2.5, 1.5, 11, 13));
        p.setBrush(QColor(0xe8, 0xee, 0xf4));
        p.drawRect(QRectF(4, 3, 8, 4.5));
        p.drawRect(QRectF(4, 8.5, 8, 4.5));
        p.setPen(pen(outline, 1.4));
        p.drawLine(QPointF(7, 5), QPointF(9, 5));
        p.drawLine(QPointF(7, 10.5), QPointF(9, 10.5));
        break;
    case Shape::Folder:
        drawFolder(p, false);
        break;
    case Shape::OpenFolder:
        drawFolder(p, true);
        break;
    case Shape::Page:
        drawPage(p, paper, outline);
        drawTextLines(p, 5.5, 10.5, 7, 4);
        break;
    case Shape::MissingPage:
        drawPage(p, QColor(0xee, 0xee, 0xee), grey, Qt::DotLine);
        break;
    case Shape::Pages:
        p.save();
        // The rear page is shifted right and up, the front one left and down. Each shift has its
        // own save() and restore(), or the second would add to the first.
        p.translate(2, -1);
        drawPage(p, QColor(0xe6, 0xec, 0xf3), outline);
        p.restore();
        p.save();
        p.translate(-1.5, 1);
        drawPage(p, paper, outline);
        drawTextLines(p, 4, 9, 7.5, 3);
        p.restore();
        break;
    case Shape::TemplatePage:
        drawPage(p, paper, outline);
        p.setPen(pen(blue));
        p.setBrush(QColor(0xd8, 0xe6, 0xfa));
        p.drawRect(QRectF(5.5, 6.5, 5, 2));
        p.drawRect(QRectF(5.5, 10.5, 5, 2));
        break;
    case Shape::Table:
        p.setPen(pen(outline));
        p.setBrush(paper);
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setBrush(blue);
        p.drawRect(QRectF(1.5, 2.5, 13, 3));
        p.setPen(pen(grey));
        p.drawLine(QPointF(2, 8.5), QPointF(14, 8.5));
        p.drawLine(QPointF(2, 11), QPointF(14, 11));
        p.drawLine(QPointF(6, 6), QPointF(6, 13));
        p.drawLine(QPointF(10, 6), QPointF(10, 13));
        break;
    case Shape::Field:
        p.setPen(pen(outline));
        p.setBrush(paper);
        p.drawRect(QRectF(4.5, 2.5, 7, 11));
        p.setBrush(green);
        p.drawRect(QRectF(4.5, 2.5, 7, 3));
        p.setPen(pen(grey));
        p.drawLine(QPointF(5, 8.5), QPointF(11, 8.5));
        p.drawLine(QPointF(5, 11), QPointF(11, 11));
        break;
    case Shape::Magnifier:
        drawMagnifier(p, QPointF(6.5, 6.5), 4.2);
        break;
    case Shape::Chain:
        drawChain(p, QPointF(8, 8), 12);
        break;
    case Shape::Person:
        p.setPen(pen(QColor(0x2f, 0x55, 0x8c)));
        p.setBrush(QColor(0x6f, 0x9f, 0xde));
        // Qt counts these angles in sixteenths of a degree. Half a turn from 0 gives the upper
        // half of the ellipse, so the shoulders arch from y = 9 down to a flat edge at 14.5.
        p.drawChord(QRectF(2.5, 9, 11, 11), 0, 180 * 16);
        p.setBrush(QColor(0xf1, 0xc9, 0xa5));
        p.setPen(pen(QColor(0xa0, 0x6e, 0x48)));
        p.drawEllipse(QPointF(8, 5.5), 3, 3.2);
        break;
    case Shape::Check:
        break; // the mark is drawn by the marked flag
    // The braces give the local variables a scope of their own; without them the later case labels
    // would jump past their initialisation, which C++ does not allow.
    case Shape::Cylinder: {
        const QColor body(0x8f, 0xb8, 0xe6);
        p.setPen(pen(outline));
        p.setBrush(body);
        QPainterPath path;
        path.moveTo(2.5, 3.5);
        path.lineTo(2.5, 12.5);
        // Runs from the left side through the bottom to the right side. QPainterPath::arcTo takes
        // whole degrees, unlike drawArc and drawChord, which take sixteenths.
        path.arcTo(QRectF(2.5, 10.5, 11, 4), 180, 180);
        path.lineTo(13.5, 3.5);
        path.closeSubpath();
        p.drawPath(path);
        p.setBrush(body.lighter(125));
        // The lid, centred on y = 3.5, hides the straight upper edge that closeSubpath() left
        // there.
        p.drawEllipse(QRectF(2.5, 1.5, 11, 4));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(2.5, 6.5, 11, 4), 180 * 16, 180 * 16);
        break;
    }
    case Shape::First:
        drawBar(p, 2.5);
        drawTriangle(p, 5, 12.5);
        break;
    case Shape::Prior:
        drawTriangle(p, 4, 11.5);
        break;
    case Shape::Next:
        drawTriangle(p, 12, 4.5);
        break;
    case Shape::Last:
        drawTriangle(p, 11, 3.5);
        drawBar(p, 11.5);
        break;
    case Shape::Refresh:
        p.setPen(pen(green, 1.8));
        p.setBrush(Qt::NoBrush);
        // Starts at 60 degrees and runs counter-clockwise for 270, to 330. The open quarter is on
        // the right, and the arrow head sits near the upper end.
        p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 270 * 16);
        drawArrowHead(p, QPointF(12.4, 3.9), 60, green);
        break;
    case Shape::Undo: {
        QPainterPath path;
        path.moveTo(4.5, 6);
        path.cubicTo(QPointF(9, 3), QPointF(15, 6), QPointF(12, 12.5));
        p.setPen(pen(red, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        drawArrowHead(p, QPointF(2.5, 7.3), 160, red);
        break;
    }
    case Shape::Cross:
        drawCross(p, QRectF(3.5, 3.5, 9, 9), 2.4);
        break;
    case Shape::Floppy:
        p.setPen(pen(QColor(0x1f, 0x3f, 0x6e)));
        p.setBrush(blue);
        p.drawPolygon(QPolygonF({{1.5, 1.5}, {12.5, 1.5}, {14.5, 3.5}, {14.5, 14.5}, {1.5, 14.5}}));
        p.setBrush(paper);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(0xe0, 0xe6, 0xee));
        p.drawRect(QRectF(3.5, 9.5, 9, 5));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1f, 0x3f, 0x6e));
        p.drawRect(QRectF(9, 2.5, 1.5, 3));
        break;
    case Shape::Door:
        p.setPen(pen(outline));
        p.setBrush(QColor(0xe4, 0xe4, 0xe4));
        p.drawRect(QRectF(1.5, 1.5, 8, 13));
        p.setBrush(wood);
        p.drawPolygon(QPolygonF({{1.5, 1.5}, {6.5, 3}, {6.5, 15.5}, {1.5, 14.5}}));
        p.setPen(pen(red, 1.8));
        p.drawLine(QPointF(9, 8), QPointF(13, 8));
        drawArrowHead(p, QPointF(15, 8), 0, red);
        break;
    case Shape::Help: {
        p.setPen(pen(blue.darker(140)));
        p.setBrush(blue);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        QPainterPath q;
        // The question mark's hook is two joined curves ending at (8, 10); the dot below is a
        // separate filled ellipse, drawn without a pen.
        q.moveTo(5.8, 6.2);
        q.cubicTo(QPointF(5.8, 3.2), QPointF(10.6, 3.4), QPointF(10.4, 6.3));
        q.cubicTo(QPointF(10.2, 8.2), QPointF(8, 8), QPointF(8, 10));
        p.setPen(pen(Qt::white, 1.9));
        p.setBrush(Qt::NoBrush);
        p.drawPath(q);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 12.3), 1.1, 1.1);
        break;
    }
    case Shape::Gear: {
        QPolygonF gear;
        for (int i = 0; i < 32; ++i) {
            // 32 points, 11.25 degrees apart. The integer division i / 2 puts them in pairs that
            // alternate between radius 7.2 and 5.2: points 0 and 1 are outside, 2 and 3 inside,
            // and so on. Four points make one tooth and its gap, so the gear has 8 teeth.
            const qreal a = (i + 0.5) * M_PI / 16;
            const qreal r = (i / 2) % 2 ? 5.2 : 7.2;
            gear << QPointF(8 + r * std::cos(a), 8 + r * std::sin(a));
        }
        p.setPen(pen(outline));
        p.setBrush(QColor(0xa9, 0xb4, 0xc2));
        p.drawPolygon(gear);
        p.setBrush(paper);
        p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
        break;
    }
    }
}

void drawBadge(QPainter& p, Badge badge)
{
    switch (badge) {
    case Badge::None:
        break;
    case Badge::Star:
        drawStar(p, QPointF(12, 4), 3.8);
        break;
    case Badge::Cross:
        p.setPen(Qt::NoPen);
        p.setBrush(paper);
        // A light disc without a border lies under the cross, so that the red strokes stand out
        // from the shape behind them.
        p.drawEllipse(QPointF(12, 12), 3.6, 3.6);
        drawCross(p, QRectF(10, 10, 4, 4), 1.7);
        break;
    case Badge::Lock:
        p.setPen(pen(outline, 1.1));
        p.setBrush(Qt::NoBrush);
        // The shackle reaches down to 12.5, but the body, drawn next, starts at 10.5 and covers
        // its lower end.
        p.drawRoundedRect(QRectF(10, 7.5, 4, 5), 2, 2);
        p.setBrush(QColor(0xe0, 0xa8, 0x20));
        p.drawRect(QRectF(9, 10.5, 6, 5));
        break;
    case Badge::Magnifier:
        drawMagnifier(p, QPointF(11, 10), 2.6);
        break;
    case Badge::Chain:
        drawChain(p, QPointF(11.5, 11), 7);
        break;
    }
}

void drawCheckMark(QPainter& p)
{
    const QPolygonF mark({{3.5, 8.5}, {7, 12.5}, {14, 3.5}});
    p.setBrush(Qt::NoBrush);
    // A wide, nearly opaque white stroke lies under the red one. Widths of 4.2 and 2.4 leave a rim
    // of 0.9 units on each side, which separates the mark from the picture below.
    p.setPen(pen(QColor(255, 255, 255, 220), 4.2));
    p.drawPolyline(mark);
    p.setPen(pen(red, 2.4));
    p.drawPolyline(mark);
}

QPixmap render(const Picture& picture, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined, so it must be cleared before painting; this also gives
    // the icon its transparent background.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on one unit is size / 16 pixels, for example 3 at size 48. The shapes are redrawn
    // at each size and not enlarged from a bitmap.
    p.scale(size / 16.0, size / 16.0);
    drawShape(p, picture.shape);
    drawBadge(p, picture.badge);
    // Shape::Check has no drawing of its own, so it gets its mark here even when the flag is not
    // set.
    if (picture.marked || picture.shape == Shape::Check)
        drawCheckMark(p);
    return pixmap;
}

QIcon iconOf(const Picture& picture)
{
    // Gives a null icon, not a transparent one, so isNull() tells that an index has no picture.
    if (picture.shape == Shape::None && picture.badge == Badge::None)
        return {};
    QIcon icon;
    icon.addPixmap(render(picture, 16));
    icon.addPixmap(render(picture, 32));
    return icon;
}

// The table of ImageTreeTemplate, by image index.
const Picture treePictures[] = {
    {Shape::Cabinet},                        // 0 root
    {Shape::Folder},                         // 1 folder
    {Shape::Page},                           // 2 template, document
    {Shape::MissingPage},                    // 3 template whose file is missing
    {Shape::Page, Badge::Lock},              // 4 read-only template
    {Shape::Table},                          // 5 user table, profile
    {Shape::Field},                          // 6 field
    {Shape::Magnifier},                      // 7 query
    {Shape::Chain},                          // 8 link list
    {Shape::Table, Badge::None, true},       // 9
    {Shape::Field, Badge::None, true},       // 10
    {Shape::Magnifier, Badge::None, true},   // 11
    {Shape::Chain, Badge::None, true},       // 12
    {Shape::Cabinet, Badge::Magnifier},      // 13 queries root
    {Shape::Cabinet, Badge::Chain},          // 14 links root
    {Shape::Cabinet, Badge::None, true},     // 15
    {Shape::Page, Badge::None, true},        // 16
    {Shape::Page, Badge::Lock, true},        // 17
    {Shape::Check},                          // 18 check mark alone
    {Shape::Person},                         // 19 client
    {Shape::Person, Badge::None, true},      // 20
    {Shape::Folder, Badge::None, true},      // 21
    {Shape::Folder, Badge::Magnifier},       // 22 query folder
    {Shape::Folder, Badge::Magnifier, true}, // 23
    {Shape::Folder, Badge::Chain},           // 24 link folder
    {Shape::Folder, Badge::Chain, true},     // 25
};

// The table of ImagelistAction, by image index; the command table names the indices it uses.
QVector<Picture> actionPictures()
{
    // Indices run from 0 to 36. Those not set below keep Shape::None and end up as null icons, so
    // the positions of the others do not shift. A higher index needs a larger list first.
    QVector<Picture> list(37, Picture{Shape::None});
    list[1] = {Shape::Pages}; // Copy (Utils list)
    list[6] = {Shape::First};
    list[8] = {Shape::Last};
    list[9] = {Shape::Next};
    list[11] = {Shape::Prior};
    list[12] = {Shape::Refresh};
    list[13] = {Shape::Undo};                // Cancel
    list[14] = {Shape::Page, Badge::Star};   // New
    list[15] = {Shape::Page, Badge::Cross};  // Close
    list[16] = {Shape::OpenFolder};          // Open
    list[17] = {Shape::Cross};               // Delete
    list[18] = {Shape::Floppy};              // Save
    list[21] = {Shape::Folder, Badge::Star}; // New folder
    list[22] = {Shape::Cabinet};             // back to the client tree
    list[25] = {Shape::Cylinder};            // Database
    list[26] = {Shape::Pages};               // Documents
    list[27] = {Shape::TemplatePage};        // Templates
    list[28] = {Shape::Door};                // Exit
    list[29] = {Shape::Help};
    list[36] = {Shape::Gear}; // Utils
    return list;
}

const QVector<QIcon>& actionIcons()
{
    // The lambda runs once, on the first call; later calls return a reference to the same list.
    static const QVector<QIcon> icons = [] {
        QVector<QIcon> out;
        for (const Picture& p : actionPictures())
            out << iconOf(p);
        return out;
    }();
    return icons;
}

const QVector<QIcon>& treeIcons()
{
    static const QVector<QIcon> icons = [] {
        QVector<QIcon> out;
        // One icon for each table entry, in table order, so an icon's index here is the number
        // noted beside its entry.
        for (const Picture& p : treePictures)
            out << iconOf(p);
        return out;
    }();
    return icons;
}

} // namespace

int actionCount()
{
    return actionIcons().size();
}

QIcon action(int index)
{
    // Any index outside the list, negative ones included, gives a null icon, as does an index
    // without a picture.
    return index >= 0 && index < actionIcons().size() ? actionIcons()[index] : QIcon();
}

int treeCount()
{
    return treeIcons().size();
}

QIcon tree(int index)
{
    return index >= 0 && index < treeIcons().size() ? treeIcons()[index] : QIcon();
}

QPixmap programPixmap(int size)
{
    return render({Shape::Pages, Badge::Star}, size);
}

QIcon programIcon()
{
    // Each size is painted separately, so Qt can choose a sharp pixmap and need not scale up the
    // 16-pixel one.
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(programPixmap(size));
    return icon;
}

} // namespace dv::images
