/*
 * Keeps one instance, made on first use, that holds the simulation pictures and the drag cursor,
 * all rendered from the embedded SVG resources. Pictures are rendered once per device pixel ratio
 * and kept for the instance's life, so references handed out stay valid while it lives. The cursor
 * is remade only when the ratio changes. A post routine of the application object deletes the
 * instance.
 */
#include "view/ViewResources.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>

namespace {

CViewResources* g_resources = nullptr;

void DeleteResources() {
    delete g_resources;
    g_resources = nullptr;
}

// Renders into a square of logicalSize times dpr device pixels, at least 1; for example, 10 at
// ratio 1.5 gives 15. The ratio set on the image keeps its logical size at logicalSize.
QImage RenderSvg(const QString& path, int logicalSize, qreal dpr, int quarterTurns) {
    const int side = std::max(1, static_cast<int>(std::lround(logicalSize * dpr)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // Cleared to transparent, so the pixels the SVG leaves uncovered stay empty.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (quarterTurns != 0) {
        // Quarter turns rotate about the square's centre, so the turned picture still fills the
        // same square.
        painter.translate(side / 2.0, side / 2.0);
        painter.rotate(90.0 * quarterTurns);
        painter.translate(-side / 2.0, -side / 2.0);
    }
    renderer.render(&painter, QRectF(0, 0, side, side));
    painter.end();
    image.setDevicePixelRatio(dpr);
    return image;
}

} // namespace

static void InitViewResources() { Q_INIT_RESOURCE(view); }

CViewResources& CViewResources::Instance() {
    if (g_resources == nullptr) {
        InitViewResources();
        g_resources = new CViewResources();
        // Freed while the application object is still there: brushes and cursors need it.
        qAddPostRoutine(DeleteResources);
    }
    return *g_resources;
}

const CViewResources::ImageSet& CViewResources::Images(qreal dpr) {
    // Ratios are matched with qFuzzyCompare, so nearly equal ratios share one set. Each set sits
    // behind its own unique_ptr, so references into it survive later push_backs of the vector.
    for (const auto& set : m_imageSets)
        if (qFuzzyCompare(set->dpr, dpr))
            return *set;
    auto set = std::make_unique<ImageSet>();
    set->dpr = dpr;
    // The four arrows are one SVG turned d quarter turns.
    for (int d = 0; d < 4; ++d)
        set->images[static_cast<std::size_t>(ArrowUp + d)] =
            RenderSvg(QStringLiteral(":/view/arrow.svg"), ImageSize, dpr, d);
    set->images[LightRed] = RenderSvg(QStringLiteral(":/view/light-red.svg"), ImageSize, dpr, 0);
    set->images[LightGreen] = RenderSvg(QStringLiteral(":/view/light-green.svg"), ImageSize, dpr, 0);
    // Sparse copies are made only after every image of the set is rendered.
    for (std::size_t i = 0; i < set->images.size(); ++i)
        set->pictures[i] = SparsePicture::From(set->images[i]);
    m_imageSets.push_back(std::move(set));
    return *m_imageSets.back();
}

const QImage& CViewResources::Image(int index, qreal dpr) {
    // The index is taken modulo ImageCount, so 7 gives arrow 1.
    return Images(dpr).images[static_cast<std::size_t>(index) % ImageCount];
}

const SparsePicture& CViewResources::Picture(int index, qreal dpr) {
    return Images(dpr).pictures[static_cast<std::size_t>(index) % ImageCount];
}

const QCursor& CViewResources::HandCursor(qreal dpr) {
    // The cursor is made when none exists yet, or remade when the ratio differs from the one it
    // was made for.
    if (!m_hand || !qFuzzyCompare(m_handDpr, dpr)) {
        constexpr int size = 32;
        QPixmap pixmap = QPixmap::fromImage(RenderSvg(QStringLiteral(":/view/hand-closed.svg"), size, dpr, 0));
        pixmap.setDevicePixelRatio(dpr);
        m_hand = std::make_unique<QCursor>(pixmap, 17, 17);
        m_handDpr = dpr;
    }
    return *m_hand;
}
