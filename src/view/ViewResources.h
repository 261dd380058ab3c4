#pragma once

#include <QCursor>
#include <QImage>

#include "view/PixelCanvas.h"

#include <array>
#include <memory>
#include <vector>

// Drawing resources shared by every circuit view: the 10 x 10 pictures of the simulation
// (arrows and lights) and the hand cursor. Made by the first view, kept until the application
// object goes.
class CViewResources {
public:
    enum ImageIndex : int {
        ArrowUp = 0, // + Direction for the other arrows
        LightRed = 4,
        LightGreen = 5,
        ImageCount = 6,
    };
    static constexpr int ImageSize = 10;

    static CViewResources& Instance();

    // A picture rendered for the given device pixel ratio (its logical size is 10 x 10).
    const QImage& Image(int index, qreal dpr);
    // The same, reduced to its visible pixels.
    const SparsePicture& Picture(int index, qreal dpr);
    // The closed hand shown while the hand tool drags.
    const QCursor& HandCursor(qreal dpr);

private:
    CViewResources() = default;

    struct ImageSet {
        qreal dpr = 1;
        std::array<QImage, ImageCount> images;
        std::array<SparsePicture, ImageCount> pictures;
    };
    const ImageSet& Images(qreal dpr);

    std::vector<std::unique_ptr<ImageSet>> m_imageSets;
    std::unique_ptr<QCursor> m_hand;
    qreal m_handDpr = 0;
};
