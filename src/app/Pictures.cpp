/*
 * Paints the program's icons in code instead of loading them from image files. An icon made by
 * picture() holds an engine that knows only which picture it stands for; each time the engine is
 * asked for pixels it checks whether the palette's window colour is dark, takes the matching
 * drawing from a shared cache or has drawn() make it with a Sketch, and then scales or greys the
 * result for that request. The cache is never emptied and holds at most two drawings per picture.
 * It has no lock, so the icons must be used on the GUI thread.
 */
#include "Pictures.h"

#include "ColorValues.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <map>
#include <utility>

namespace {
const QColor Paper(255, 255, 255);
const QColor Yellow(235, 190, 50);

// Draws the pictures in colours that read on the background they are shown
// on: `Ink` for outlines and letters, and the colours of the marks that have
// no outline (arrows, plus and minus), darker on light backgrounds and
// lighter on dark ones.
struct Sketch {
    // Pen, brush, font and transform stay as the last call left them, so each picture sets what it
    // needs before drawing.
    QPainter& p;
    // drawn() fills these four by position, and all are QColor, so a changed order would still
    // compile and swap the colours.
    QColor Ink;
    QColor Blue;
    QColor Green;
    QColor Red;

    void page(int x = 3, int y = 1, int w = 10, int h = 14)
    {
        p.setPen(Ink);
        p.setBrush(Paper);
        // A one-pixel outline reaches one pixel past the given width and height, hence the minus
        // one: the default page covers columns 3 to 12 and rows 1 to 14.
        p.drawRect(x, y, w - 1, h - 1);
    }

    void lines(int x, int y, int w, int n)
    {
        p.setPen(QColor(150, 150, 150));
        for (int i = 0; i < n; ++i)
            p.drawLine(x, y + 2 * i, x + w, y + 2 * i);
    }

    void floppy(QColor body)
    {
        p.setPen(Ink);
        p.setBrush(body);
        p.drawRect(1, 1, 13, 13);
        p.setBrush(Paper);
        p.drawRect(4, 1, 7, 5);
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(3, 9, 9, 5);
    }

    void plus(QColor c, int cx, int cy)
    {
        // Around (8, 8) the bars cover 5 to 11 along and 7 to 9 across. fillRect uses neither pen
        // nor brush, so no outline is added.
        p.fillRect(cx - 3, cy - 1, 7, 3, c);
        p.fillRect(cx - 1, cy - 3, 3, 7, c);
    }

    void minus(QColor c, int cx, int cy) { p.fillRect(cx - 3, cy - 1, 7, 3, c); }

    // A line bending back to the left with an arrowhead: undo; mirrored, redo.
    void turnArrow(bool mirrored)
    {
        if (mirrored) {
            // Points are scaled before they are moved, so x becomes 16 - x and the tip at 0 lands
            // on 16; the other order would put everything left of the picture. The transform is
            // not undone, so whatever is drawn afterwards is mirrored too.
            p.translate(16, 0);
            p.scale(-1, 1);
        }
        QPainterPath line;
        line.moveTo(13, 14);
        line.cubicTo(15, 6, 10, 5, 5, 6);
        p.setPen(QPen(Blue, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(line);
        p.setPen(Qt::NoPen);
        p.setBrush(Blue);
        p.drawPolygon(QPolygon({QPoint(0, 6), QPoint(6, 1), QPoint(6, 11)}));
    }

    void letter(const QString& text, QColor c)
    {
        QFont f = p.font();
        f.setPixelSize(13);
        f.setBold(true);
        p.setFont(f);
        p.setPen(c);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, text);
    }

    void draw(Picture which)
    {
        // There is no default case: a value without a case leaves the pixmap transparent, with no
        // error at run time.
        switch (which) {
        case Picture::New: // a blank page
            page();
            break;
        case Picture::Open: // a folder
            p.setPen(Ink);
            p.setBrush(Yellow);
            p.drawRect(1, 4, 13, 10);
            p.drawRect(1, 2, 5, 2);
            break;
        case Picture::Save:
            floppy(Blue);
            break;
        case Picture::Print: // a printer
            page(4, 1, 8, 6);
            // The order stacks the parts: the body goes over the lower edge of the sheet behind
            // it, and the second sheet then covers part of the body. The pen is still the ink set
            // by page().
            p.setBrush(QColor(190, 190, 190));
            p.drawRect(1, 6, 13, 6);
            page(4, 10, 8, 5);
            break;
        case Picture::Export: // a page with an arrow out of it
            page(1, 1, 9, 14);
            p.setPen(QPen(Green, 2));
            p.drawLine(6, 8, 14, 8);
            p.drawLine(11, 5, 14, 8);
            p.drawLine(11, 11, 14, 8);
            break;
        case Picture::Copy: // two pages
            page(1, 1, 9, 11);
            page(6, 4, 9, 11);
            lines(8, 7, 5, 3);
            break;
        case Picture::Paste: // a clipboard
            p.setPen(Ink);
            p.setBrush(QColor(170, 120, 60));
            p.drawRect(2, 2, 11, 13);
            p.setBrush(QColor(200, 200, 200));
            p.drawRect(5, 1, 5, 3);
            page(6, 6, 8, 9);
            break;
        case Picture::Find: // a magnifier
            p.setPen(QPen(Ink, 2));
            p.setBrush(QColor(200, 230, 255));
            p.drawEllipse(2, 2, 8, 8);
            p.drawLine(9, 9, 14, 14);
            break;
        case Picture::SearchOnline: // a globe
            p.setPen(Ink);
            p.setBrush(QColor(120, 180, 240));
            p.drawEllipse(1, 1, 13, 13);
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(5, 1, 5, 13);
            p.drawLine(1, 7, 14, 7);
            break;
        case Picture::Screenshot: // a camera
            p.setPen(Ink);
            p.setBrush(QColor(90, 90, 90));
            p.drawRect(1, 4, 13, 9);
            p.drawRect(5, 2, 5, 2);
            p.setBrush(QColor(160, 200, 240));
            p.drawEllipse(5, 6, 5, 5);
            break;
        case Picture::DeleteSelected: // a row struck out
            p.setPen(Ink);
            p.setBrush(Paper);
            p.drawRect(1, 5, 13, 5);
            p.setPen(QPen(Red, 2));
            p.drawLine(3, 3, 12, 12);
            p.drawLine(12, 3, 3, 12);
            break;
        case Picture::About: // information
            p.setPen(Ink);
            p.setBrush(Blue);
            p.drawEllipse(1, 1, 13, 13);
            letter(QStringLiteral("i"), Paper);
            break;
        case Picture::Homepage: { // a house
            p.setPen(Ink);
            p.setBrush(Red);
            QPainterPath roof;
            roof.moveTo(1, 8);
            roof.lineTo(8, 1);
            roof.lineTo(15, 8);
            roof.closeSubpath();
            p.drawPath(roof);
            p.setBrush(Paper);
            p.drawRect(3, 8, 9, 7);
            p.setBrush(QColor(150, 100, 50));
            p.drawRect(6, 10, 3, 5);
            break;
        }
        case Picture::Email: // an envelope
            p.setPen(Ink);
            p.setBrush(Paper);
            p.drawRect(1, 3, 13, 9);
            p.drawLine(1, 3, 8, 9);
            p.drawLine(14, 3, 8, 9);
            break;
        case Picture::CheckVersion: // a circular arrow
            p.setPen(QPen(Green, 2));
            p.setBrush(Qt::NoBrush);
            // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock: this one
            // runs from 30 to 330 degrees and leaves a gap at the right. Its start lies near (13,
            // 5), under the arrowhead.
            p.drawArc(2, 2, 12, 12, 30 * 16, 300 * 16);
            p.setBrush(Green);
            p.setPen(Qt::NoPen);
            p.drawPolygon(QPolygon({QPoint(10, 0), QPoint(15, 5), QPoint(9, 6)}));
            break;
        case Picture::Sort: // A over Z with an arrow
            p.setPen(Ink);
            {
                QFont f = p.font();
                f.setPixelSize(7);
                f.setBold(true);
                p.setFont(f);
                p.drawText(QRect(0, 0, 9, 8), Qt::AlignCenter, QStringLiteral("A"));
                p.drawText(QRect(0, 8, 9, 8), Qt::AlignCenter, QStringLiteral("Z"));
            }
            p.setPen(QPen(Blue, 2));
            p.drawLine(12, 2, 12, 13);
            p.drawLine(9, 10, 12, 13);
            p.drawLine(15, 10, 12, 13);
            break;
        case Picture::SaveAs: // a floppy with a pen
            floppy(Blue);
            p.setPen(QPen(Yellow, 3));
            p.drawLine(8, 14, 15, 7);
            break;
        case Picture::Add:
            plus(Green, 8, 8);
            break;
        case Picture::Remove:
            minus(Red, 8, 8);
            break;
        case Picture::Donate: { // a heart
            p.setPen(Qt::NoPen);
            p.setBrush(Red);
            QPainterPath heart;
            heart.moveTo(8, 14);
            // The control points at -2 and 18 lie outside the square, but the curve only bends
            // towards them and goes no further left than about 2. The second half mirrors the
            // first around x = 8.
            heart.cubicTo(-2, 6, 3, -1, 8, 4);
            heart.cubicTo(13, -1, 18, 6, 8, 14);
            p.drawPath(heart);
            break;
        }
        case Picture::Translators: // a speech bubble
            p.setPen(Ink);
            p.setBrush(Paper);
            p.drawRoundedRect(1, 1, 13, 10, 3, 3);
            p.drawLine(4, 11, 3, 15);
            lines(4, 4, 7, 3);
            break;
        case Picture::PayPal:
            letter(QStringLiteral("P"), Blue);
            break;
        case Picture::Flattr:
            letter(QStringLiteral("F"), Green);
            break;
        case Picture::Undo:
            turnArrow(false);
            break;
        case Picture::Redo:
            turnArrow(true);
            break;
        }
    }
};
} // namespace

namespace {
QPixmap drawn(Picture which, bool onDark)
{
    QPixmap pixmap(16, 16);
    // A new pixmap holds undefined pixels, so it is cleared before the painter starts.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Smoothing is kept to these five: it would spread a one-pixel outline at whole coordinates
    // over two pixels and blur the straight-edged pictures.
    painter.setRenderHint(QPainter::Antialiasing, which == Picture::Find || which == Picture::SearchOnline ||
                                                      which == Picture::Donate || which == Picture::Undo ||
                                                      which == Picture::Redo);
    if (onDark)
        Sketch{painter, QColor(230, 230, 230), QColor(110, 165, 255), QColor(90, 200, 110),
               QColor(245, 95, 95)}
            .draw(which);
    else
        Sketch{painter, QColor(40, 40, 40), QColor(40, 100, 200), QColor(40, 150, 60), QColor(200, 40, 40)}
            .draw(which);
    return pixmap;
}

// Draws its picture when it is shown, in the ink of the palette then in
// force, so that a desktop switched to a dark palette still shows it.
class PictureEngine : public QIconEngine {
public:
    explicit PictureEngine(Picture which) : which_(which) {}

    QIconEngine* clone() const override { return new PictureEngine(which_); }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return size.boundedTo(QSize(16, 16));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        // White text on the bar's colour means a dark bar.
        const bool onDark = inkOn(QGuiApplication::palette().color(QPalette::Window)) == QColor(Qt::white);
        // One drawing per picture and kind of background; the palette changes seldom.
        static std::map<std::pair<Picture, bool>, QPixmap> cache;
        // A first lookup inserts a null pixmap, which the test below takes as the sign to draw;
        // the reference then stores the result in the cache.
        QPixmap& pixmap = cache[{which_, onDark}];
        if (pixmap.isNull())
            pixmap = drawn(which_, onDark);
        // An empty size gets the full drawing. Others are scaled to fit actualSize() with the
        // shape kept, so 12 by 20 yields 12 by 12, and 32 by 32 stays at 16 by 16.
        QPixmap shown = size == pixmap.size() || size.isEmpty()
                            ? pixmap
                            : pixmap.scaled(actualSize(size, mode, QIcon::Off), Qt::KeepAspectRatio,
                                            Qt::SmoothTransformation);
        if (mode == QIcon::Normal || mode == QIcon::Active)
            return shown;
        // Greyed as the style greys every picture.
        QStyleOption option;
        // The style blends its disabled and selected looks from this palette, and works on
        // `shown`, so the cached drawing keeps its colours.
        option.palette = QGuiApplication::palette();
        return QApplication::style()->generatedIconPixmap(mode, shown, &option);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The pixmap is stretched to fill the rectangle, so a 24 by 24 one shows the 16-pixel
        // drawing enlarged.
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

private:
    Picture which_;
};
} // namespace

// The icon owns the engine. Calls for the same picture make separate engines but share one drawing
// per kind of background.
QIcon picture(Picture which) { return QIcon(new PictureEngine(which)); }
