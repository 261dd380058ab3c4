// What a running simulation draws: arrows, lights and cars, where and in which colours.
#include "sim/TrafficSnapshot.h"
#include "view/PixelCanvas.h"
#include "view/SimFrame.h"
#include "view/TrafficPainter.h"
#include "view/ViewFixture.h"
#include "view/ViewResources.h"
#include "view/ViewTestRegistry.h"

#include <QTest>

#include <map>

namespace {

const QRgb White = Rgb(255, 255, 255);

QImage Blank(int w = 200, int h = 200) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// The bounding box of the pixels that are not white.
QRect Painted(const QImage& img) {
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (Px(img, x, y) != White)
                box |= QRect(x, y, 1, 1);
    return box;
}

using CarMap = std::map<std::pair<int, int>, SimCar>;

QImage PaintCars(const CarMap& cars, int unitSize, const QRect& area, QSize size = {200, 200}) {
    QImage img = Blank(size.width(), size.height());
    CPixelCanvas canvas(img, QPoint(0, 0), 1);
    canvas.SetClip(area);
    const CTrafficPainter painter(CViewResources::Instance(), unitSize, 1);
    painter.PaintCars(canvas, 40, 40, [&cars](int ux, int uy) -> const SimCar* {
        const auto it = cars.find({ux, uy});
        return it == cars.end() ? nullptr : &it->second;
    });
    return img;
}

SimCar Car(int id, bool obstacle = false) {
    SimCar car;
    car.id = id;
    car.maxSpeed = obstacle ? 1 : 100;
    return car;
}

} // namespace

class TrafficDrawTest : public QObject {
    Q_OBJECT
private slots:
    // At cell size 32 (unit 16) a green light of unit (4, 6) turned Right is the green disc at
    // (70, 99): centred in its unit, pushed 3 pixels towards its side.
    void lightPosition_data() {
        QTest::addColumn<bool>("green");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("green right") << true << int(Right) << QPoint(70, 99);
        QTest::newRow("red up") << false << int(Up) << QPoint(67, 96);
        QTest::newRow("green left") << true << int(Left) << QPoint(64, 99);
    }
    void lightPosition() {
        QFETCH(bool, green);
        QFETCH(int, direction);
        QFETCH(QPoint, topLeft);
        SimLight light;
        light.x = 4;
        light.y = 6;
        light.direction = direction;
        light.green = green;
        QImage img = Blank();
        CPixelCanvas canvas(img, QPoint(0, 0), 1);
        CTrafficPainter(CViewResources::Instance(), 16, 1).PaintLights(canvas, {light});
        const QRect box = Painted(img);
        QVERIFY2(QRect(topLeft, QSize(10, 10)).contains(box), qPrintable(QString("%1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
        QVERIFY(box.width() >= 9 && box.height() >= 9);
        const QColor centre = img.pixelColor(topLeft + QPoint(5, 5));
        if (green)
            QVERIFY(centre.green() > 150 && centre.red() < 100);
        else
            QVERIFY(centre.red() > 150 && centre.green() < 100);
        // A dark rim.
        QVERIFY(img.pixelColor(topLeft + QPoint(5, 0)).lightness() < 160);
    }

    // The arrow of a unit's only way out, blue, in the unit's middle; none for -1.
    void arrows() {
        QImage img = Blank();
        CPixelCanvas canvas(img, QPoint(0, 0), 1);
        CTrafficPainter(CViewResources::Instance(), 16, 1).PaintArrows(canvas, 10, 10, [](int ux, int uy) {
            return ux == 1 && uy == 2 ? int(Right) : -1;
        });
        const QRect box = Painted(img);
        QVERIFY(QRect(19, 35, 10, 10).contains(box));
        QVERIFY(box.width() >= 8);
        const QColor c = img.pixelColor(24, 40);
        QVERIFY(c.blue() > 150 && c.red() < 100);
        // Pointing right: the tip column holds blue, the tail's far corner does not.
        QVERIFY(img.pixelColor(27, 40).blue() > 150);
        QVERIFY(Px(img, 27, 36) == White);
    }

    // Arrows copied from a square blended once over plain road give the pixels of a blend per
    // pixel, over road, road ends, walls, grid dots and the window, at every zoom, on a window
    // that starts inside a unit, with both device pixel ratios.
    void arrowCopiesMatchBlend_data() {
        QTest::addColumn<int>("unitSize");
        QTest::addColumn<int>("scale");
        for (int cell : {16, 20, 32, 60})
            for (int scale : {1, 2})
                QTest::addRow("cell %d x%d", cell, scale) << cell / 2 << scale;
    }
    void arrowCopiesMatchBlend() {
        QFETCH(int, unitSize);
        QFETCH(int, scale);
        const QPoint origin(unitSize * 3 + 5, unitSize * 2 + 3);
        const QSize size(unitSize * 30, unitSize * 24);
        const QRect clip = QRect(origin, size).adjusted(2, 1, -7, -4);
        auto draw = [&](bool blendEach) {
            QImage img(size * scale, QImage::Format_RGB32);
            img.fill(Qt::white);
            CPixelCanvas canvas(img, origin, scale);
            canvas.SetClip(clip);
            // Mostly road, with patches that are not plain.
            const int cell = unitSize * 2;
            for (int cy = 0; cy < 20; ++cy)
                for (int cx = 0; cx < 24; ++cx) {
                    const int kind = (cx * 5 + cy * 3) % 11;
                    if (kind == 0)
                        continue;
                    if (kind == 1)
                        canvas.FillHatch(cx * cell, cy * cell, cell, cell, Rgb(192, 192, 192), Rgb(0, 0, 0));
                    else
                        canvas.Fill(cx * cell, cy * cell, cell, cell, kind == 2 ? Rgb(255, 192, 192) : Rgb(192, 192, 192));
                    if (kind == 3)
                        canvas.Fill(cx * cell, cy * cell + cell / 2, cell, 2, Rgb(0, 0, 0));
                    if (kind == 4)
                        canvas.Fill(cx * cell - 1, cy * cell - 1, 2, 2, Rgb(128, 128, 128));
                }
            CTrafficPainter(CViewResources::Instance(), unitSize, scale)
                .PaintArrows(canvas, 50, 50, [](int ux, int uy) { return (ux * 7 + uy * 13) % 6 - 1; }, blendEach);
            return img;
        };
        const QImage copied = draw(false);
        const QImage blended = draw(true);
        QCOMPARE(copied, blended);
        int blue = 0;
        for (int y = 0; y < copied.height(); ++y)
            for (int x = 0; x < copied.width(); ++x)
                blue += qBlue(copied.pixel(x, y)) > 200 && qRed(copied.pixel(x, y)) < 100 ? 1 : 0;
        QVERIFY(blue > 100);
    }

    // Car 7 is red (7 mod 6 = 1), an obstacle car black whatever its id; 10 x 10 at unit
    // size 16 starts 3 pixels into the unit.
    void carColoursAndSquare() {
        const CarMap cars{{{2, 3}, Car(7)}, {{5, 5}, Car(7, true)}, {{8, 1}, Car(8)}};
        const QImage img = PaintCars(cars, 16, QRect(0, 0, 200, 200));
        QCOMPARE(Px(img, 35, 51), Rgb(255, 0, 0));
        QCOMPARE(Px(img, 44, 60), Rgb(255, 0, 0));
        QCOMPARE(Px(img, 34, 51), White);
        QCOMPARE(Px(img, 45, 60), White);
        QCOMPARE(Px(img, 83, 83), Rgb(0, 0, 0));
        QCOMPARE(Px(img, 131, 19), Rgb(255, 255, 0)); // id 8: yellow
        QCOMPARE(Painted(img), QRect(35, 51, 10, 10) | QRect(83, 83, 10, 10) | QRect(131, 19, 10, 10));
    }

    // At unit size 8 the squares overlap their neighbours by a pixel; they are drawn column by
    // column, so the unit to the right wins over the one below.
    void overlapOrderAtSmallestZoom() {
        const CarMap cars{{{0, 0}, Car(0)}, {{1, 0}, Car(1)}, {{0, 1}, Car(2)}};
        const QImage img = PaintCars(cars, 8, QRect(0, 0, 200, 200));
        QCOMPARE(Px(img, 0, 0), Rgb(0, 255, 255));
        QCOMPARE(Px(img, 7, 0), Rgb(255, 0, 0));    // (1, 0) over (0, 0)
        QCOMPARE(Px(img, 0, 8), Rgb(255, 255, 0));  // (0, 1) over (0, 0)
        QCOMPARE(Px(img, 7, 8), Rgb(255, 0, 0));    // (1, 0) drawn after (0, 1)
        QCOMPARE(Px(img, 16, 0), Rgb(255, 0, 0));
        QCOMPARE(Px(img, 17, 0), White);
    }

    // Painting a part of the picture gives the same pixels there as painting all of it, also
    // where a car of a unit outside that part reaches in.
    void partialPaintMatchesWhole() {
        CarMap cars;
        for (int ux = 0; ux < 20; ++ux)
            for (int uy = 0; uy < 20; ++uy)
                if ((ux * 3 + uy) % 4 != 0)
                    cars[{ux, uy}] = Car(ux * 20 + uy);
        const QImage whole = PaintCars(cars, 8, QRect(0, 0, 160, 160), {160, 160});
        const QRect part(40, 24, 41, 33); // edges at unit boundaries and in between
        const QImage partial = PaintCars(cars, 8, part, {160, 160});
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x)
                QCOMPARE(Px(partial, x, y), Px(whole, x, y));
    }

    // A scroll moves the background already drawn and draws the strips brought into sight: the
    // frame is then the one a fresh render at the new origin gives, in device pixels at both
    // scales, also where the window reaches past the picture's edge.
    void scrolledFrameMatchesFreshRender_data() {
        QTest::addColumn<int>("scale");
        QTest::addColumn<QPoint>("to");
        QTest::newRow("x1 within a unit") << 1 << QPoint(16, 9);
        QTest::newRow("x2 within a unit") << 2 << QPoint(10, 4);
        QTest::newRow("x2 units, both axes") << 2 << QPoint(45, -11);
        QTest::newRow("x2 back, past the left edge") << 2 << QPoint(-15, 30);
        QTest::newRow("x1 beyond the window") << 1 << QPoint(200, 7);
    }
    void scrolledFrameMatchesFreshRender() {
        QFETCH(int, scale);
        QFETCH(QPoint, to);
        constexpr int Units = 24;
        FrameGeometry g;
        g.origin = QPoint(13, 7);
        g.size = QSize(150, 110);
        g.scale = scale;
        g.unitSize = 8;
        g.picture = QSize(Units * 8, Units * 8);
        g.window = Rgb(200, 210, 220);
        // A colour for every view pixel, so that a pixel moved by the wrong amount shows.
        const CSimFrame::BackgroundPainter background = [](CPixelCanvas& canvas) {
            const QRect c = canvas.Clip();
            for (int y = c.top(); y <= c.bottom(); ++y)
                for (int x = c.left(); x <= c.right(); ++x)
                    canvas.Fill(x, y, 1, 1, Rgb(x % 256, y % 256, (x + y) % 7 * 30));
        };
        TrafficSnapshot sim;
        sim.unitWidth = Units;
        sim.unitHeight = Units;
        for (int ux = 0; ux < Units; ++ux)
            for (int uy = 0; uy < Units; ++uy)
                if ((ux * 5 + uy * 3) % 7 < 3)
                    sim.cars.push_back({static_cast<std::uint16_t>(ux), static_cast<std::uint16_t>(uy),
                                        static_cast<std::uint8_t>((ux + uy) % 7)});
        sim.lights.push_back({4, 5, 1, true, 0, 0, 0});
        const auto paint = [&](CSimFrame& frame, const FrameGeometry& at) {
            QImage image(at.size * scale, QImage::Format_RGB32);
            image.fill(Qt::black);
            frame.Paint(image, QPoint(0, 0), frame.Update(at, sim, background));
            return image;
        };
        CSimFrame scrolled(CViewResources::Instance());
        paint(scrolled, g);
        FrameGeometry moved = g;
        moved.origin += to;
        const QImage afterScroll = paint(scrolled, moved);
        CSimFrame fresh(CViewResources::Instance());
        QCOMPARE(afterScroll, paint(fresh, moved));
    }

    // A frame put together row by row, band by band through the buffer, or drawn plainly (the
    // background, the lights in list order, the cars column by column) gives the same pixels:
    // after a new background and after a tick that moved cars and turned lights, at the
    // overlapping unit size 8, at scale 2, with lights or none, in a window scrolled into the
    // picture whose right edge shows window, and in one showing the whole picture with the cars
    // of its last row and column.
    void frameCompositionMatchesPlainDrawing_data() {
        QTest::addColumn<int>("unitSize");
        QTest::addColumn<int>("scale");
        QTest::addColumn<bool>("lights");
        QTest::addColumn<bool>("whole");
        QTest::newRow("unit 8") << 8 << 1 << false << false;
        QTest::newRow("unit 16 lights") << 16 << 1 << true << false;
        QTest::newRow("unit 10 scale 2") << 10 << 2 << false << false;
        QTest::newRow("unit 8 scale 2 lights") << 8 << 2 << true << false;
        QTest::newRow("unit 8 whole picture") << 8 << 1 << false << true;
        QTest::newRow("unit 16 whole picture lights") << 16 << 1 << true << true;
    }
    void frameCompositionMatchesPlainDrawing() {
        QFETCH(int, unitSize);
        QFETCH(int, scale);
        QFETCH(bool, lights);
        QFETCH(bool, whole);
        constexpr int Units = 24;
        FrameGeometry g;
        g.origin = whole ? QPoint(0, 0) : QPoint(13, 7);
        g.size = whole ? QSize(Units * unitSize + 13, Units * unitSize + 9)
                       : QSize(Units * unitSize, Units * unitSize - 20); // the right edge shows window
        g.scale = scale;
        g.unitSize = unitSize;
        g.picture = QSize(Units * unitSize, Units * unitSize);
        g.window = Rgb(200, 210, 220);
        // Stripes of three colours, so that a pixel taken from the wrong place shows.
        const CSimFrame::BackgroundPainter background = [](CPixelCanvas& canvas) {
            for (int x = 0; x < 400; x += 3)
                canvas.Fill(x, 0, 3, 400, Rgb(static_cast<int>(x * 7 % 256), 40, (x / 3) % 2 == 0 ? 90 : 160));
        };
        TrafficSnapshot sim;
        sim.unitWidth = Units;
        sim.unitHeight = Units;
        const auto place = [&sim](int turn) {
            sim.cars.clear();
            for (int ux = 0; ux < Units; ++ux)
                for (int uy = 0; uy < Units; ++uy)
                    if ((ux * 5 + uy * 3 + turn) % 7 < 4)
                        sim.cars.push_back({static_cast<std::uint16_t>(ux), static_cast<std::uint16_t>(uy),
                                            static_cast<std::uint8_t>((ux + uy * turn) % 7)});
        };
        if (lights)
            for (int k = 0; k < 12; ++k)
                sim.lights.push_back({(k * 5) % Units, (k * 7) % Units, k % 4, k % 2 == 0, 0, 0, 0});

        CSimFrame rows(CViewResources::Instance());
        CSimFrame bands(CViewResources::Instance());
        bands.SetComposeInBands(true);
        const QPoint offset(2 * scale, 3 * scale);
        QImage byRows((g.size + QSize(5, 5)) * scale, QImage::Format_RGB32);
        byRows.fill(Qt::black);
        QImage byBands = byRows;
        for (int turn = 1; turn <= 2; ++turn) {
            place(turn);
            if (turn == 2)
                for (SimLight& light : sim.lights)
                    light.green = !light.green;
            const QRegion region = rows.Update(g, sim, background);
            QCOMPARE(bands.Update(g, sim, background), region);
            QVERIFY(!region.isEmpty());
            rows.Paint(byRows, offset, region);
            bands.Paint(byBands, offset, region);

            QImage plain(g.size * scale, QImage::Format_RGB32);
            plain.fill(g.window);
            CPixelCanvas canvas(plain, g.origin, scale);
            canvas.SetClip(g.VisiblePicture());
            background(canvas);
            const CTrafficPainter painter(CViewResources::Instance(), unitSize, scale);
            painter.PaintLights(canvas, sim.lights);
            std::map<std::pair<int, int>, SimCar> cars;
            for (const TrafficCar& car : sim.cars)
                cars[{car.x, car.y}] = Car(car.shade, car.shade == ObstacleShade);
            painter.PaintCars(canvas, Units, Units, [&cars](int ux, int uy) -> const SimCar* {
                const auto it = cars.find({ux, uy});
                return it == cars.end() ? nullptr : &it->second;
            });
            QCOMPARE(byRows.copy(QRect(offset, plain.size())), plain);
            QCOMPARE(byBands, byRows);
        }

        // An overlay (the heatmap's tint) reaches every band, also those the row-by-row path
        // would otherwise draw without a band buffer.
        const QRgb tint = qRgb(1, 2, 3);
        const CSimFrame::BandOverlay overlay = [scale, tint](QImage& band, QPoint at, const QRect& window) {
            const QRect pixels(window.left() * scale + at.x(), window.top() * scale + at.y(),
                               window.width() * scale, window.height() * scale);
            for (int y = pixels.top(); y <= pixels.bottom(); ++y)
                for (int x = pixels.left(); x <= pixels.right(); ++x)
                    band.setPixel(x, y, tint);
        };
        place(3);
        const QRegion region = rows.Update(g, sim, background);
        QImage tinted = byRows;
        rows.Paint(tinted, offset, region, overlay);
        for (const QRect& r : region & QRect(QPoint(0, 0), g.size)) {
            const QRect pixels = QRect(r.topLeft() * scale, r.size() * scale).translated(offset);
            for (int y = pixels.top(); y <= pixels.bottom(); ++y)
                for (int x = pixels.left(); x <= pixels.right(); ++x)
                    QCOMPARE(tinted.pixel(x, y), tint);
        }
    }
};

static RegisterViewTest<TrafficDrawTest> registerTrafficDrawTest;

#include "TrafficDrawTest.moc"
