/*
 * Checks the twelve pictures that TransportPictures::draw() makes, a lit and a dimmed one for each
 * of six transport buttons. A table gives the expected size and hue together with pointers to the
 * two members, and the parameterised fixture draws a new set for each test and picks its pair
 * through them. The pixel tests then look at the ground, the colour and the embossing. A last test
 * compares the lookup by TransportCommand with the same members, so the table's order matters.
 */
#include "app/transport/transport_pictures.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <QImage>

namespace {

struct PictureCase
{
    const char *name;
    // A pointer to member names a picture without needing an object; the fixture applies it to its
    // own set with the .* operator.
    QPixmap TransportPictures::*lit;
    QPixmap TransportPictures::*dimmed;
    // Also used by the embossing test to recognise the disc and the square, so a change of those
    // two sizes has to be made there too.
    QSize size;
    QRgb hue;
};

void PrintTo(const PictureCase &c, std::ostream *out)
{
    *out << c.name;
}

// Rows must stay in TransportCommand order, because EachButtonHasItsOwnSymbol uses the command's
// number as the index into this table.
const PictureCase Cases[] = {
    {"Rewind",
     &TransportPictures::imgRewind,
     &TransportPictures::imgRewindx,
     {25, 23},
     qRgb(192, 0, 192)},
    {"Forward",
     &TransportPictures::imgForward,
     &TransportPictures::imgForwardx,
     {25, 23},
     qRgb(192, 0, 192)},
    {"Play", &TransportPictures::imgPlay, &TransportPictures::imgPlayx, {20, 22}, qRgb(0, 128, 0)},
    {"Pause",
     &TransportPictures::imgPause,
     &TransportPictures::imgPausex,
     {20, 21},
     qRgb(0, 192, 192)},
    {"Stop", &TransportPictures::imgStop, &TransportPictures::imgStopx, {23, 20}, qRgb(0, 0, 255)},
    {"Record",
     &TransportPictures::imgRecord,
     &TransportPictures::imgRecordx,
     {21, 21},
     qRgb(192, 0, 0)},
};

const QRgb Ground = qRgb(191, 191, 191);

class Pictures : public ::testing::TestWithParam<PictureCase>
{
protected:
    QImage lit() const { return (pictures.*GetParam().lit).toImage(); }
    QImage dimmed() const { return (pictures.*GetParam().dimmed).toImage(); }

    const TransportPictures pictures = TransportPictures::draw();
};

TEST_P(Pictures, HaveTheirSizeAndNoAlpha)
{
    EXPECT_EQ(lit().size(), GetParam().size);
    EXPECT_EQ(dimmed().size(), GetParam().size);
    EXPECT_FALSE((pictures.*GetParam().lit).hasAlphaChannel());
    EXPECT_FALSE((pictures.*GetParam().dimmed).hasAlphaChannel());
}

TEST_P(Pictures, StandOnTheLightGreyGround)
{
    for (const QImage &image : {lit(), dimmed()}) {
        const int r = image.width() - 1;
        const int b = image.height() - 1;
        EXPECT_EQ(image.pixel(0, 0), Ground);
        EXPECT_EQ(image.pixel(r, 0), Ground);
        EXPECT_EQ(image.pixel(0, b), Ground);
        EXPECT_EQ(image.pixel(r, b), Ground);
    }
}

TEST_P(Pictures, LitAndDimmedDiffer)
{
    EXPECT_NE(lit(), dimmed());
}

TEST_P(Pictures, TheLitSymbolIsInItsHue)
{
    const QImage image = lit();
    // The comparison adds 1 for a pixel of exactly the hue and 0 otherwise, so smoothed edge
    // pixels do not help to reach the minimum.
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            coloured += image.pixel(x, y) == GetParam().hue;
    EXPECT_GE(coloured, 30) << "pixels of the symbol's colour";
}

TEST_P(Pictures, TheDimmedSymbolIsAGreyEmbossedOutline)
{
    const QImage image = dimmed();
    // Embossing needs both tones, pixels darker than the ground of 191 and pixels lighter than it.
    // A flat grey symbol would fail one of the two counts.
    int shadow = 0;
    int light = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p))
                << "colour at " << x << "," << y;
            shadow += qGray(p) < qGray(Ground);
            light += qGray(p) > qGray(Ground);
        }
    }
    EXPECT_GT(shadow, 10);
    EXPECT_GT(light, 10);
    // An outline, not a filled shape: the middle of the symbol is ground. The disc and the
    // square are the symbols with a middle wide enough to tell.
    if (GetParam().size == QSize(21, 21) || GetParam().size == QSize(23, 20)) {
        // Integer division picks the middle pixel: (10, 10) in the 21 x 21 disc and (11, 10) in
        // the 23 x 20 square.
        EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2), Ground);
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, Pictures, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Pictures, EachButtonHasItsOwnSymbol)
{
    const TransportPictures pictures = TransportPictures::draw();
    for (int a = 0; a < 6; ++a) {
        EXPECT_EQ(pictures.lit(TransportCommand(a)).toImage(), (pictures.*Cases[a].lit).toImage());
        EXPECT_EQ(pictures.dimmed(TransportCommand(a)).toImage(),
                  (pictures.*Cases[a].dimmed).toImage());
        // Starting at a + 1 compares each of the 15 pairs once and no picture with itself.
        for (int b = a + 1; b < 6; ++b)
            EXPECT_NE(pictures.lit(TransportCommand(a)).toImage(),
                      pictures.lit(TransportCommand(b)).toImage())
                << a << " " << b;
    }
}

} // namespace
