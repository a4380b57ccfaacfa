/*
 * Restores, shows and saves the main window's placement on a screen that is smaller than the
 * window's minimum size. Placements are written to and read from the settings as x, y, width and
 * height, in that order.
 */
#include "app/window_placement.h"
#include "foundation/module_images.h"
#include "foundation/module_settings.h"
#include "support/sandbox.h"
#include "ui/module_windowMain.h"

#include <QScreen>
#include <QWidget>

namespace qorda::test {
namespace {

using Placement = Sandbox;

std::array<qint64, 4> stored()
{
    std::array<qint64, 4> values{};
    for (std::size_t index = 0; const char* key : {"x", "y", "width", "height"})
        values[index++] = settings::getInteger("window", key);
    return values;
}

void store(const std::array<qint64, 4>& values)
{
    for (std::size_t index = 0; const char* key : {"x", "y", "width", "height"})
        settings::setInteger("window", key, values[index++]);
}

TEST_F(Placement, FitsIntoTheScreenAndIsStoredOnlyOnceThePlayerMovesIt)
{
    images::loadImages();
    windowMain::create();
    QWidget& window = *windowMain::window;
    // As on a small screen, or at a large scale, where the window's minimum size is larger than the screen.
    const QRect available = window.screen()->availableGeometry();
    window.setMinimumSize(window.minimumSize().expandedTo(available.size() + QSize(100, 100)));

    const int width = available.width();
    const int height = available.height();
    // No stored placement, nearly the whole screen, a quarter of it, a fixed size that may exceed
    // it, and a tiny window near the far corner.
    const std::array<qint64, 4> cases[] = {
        {-1, -1, -1, -1},   {1, 1, width - 2, height - 2},     {1, 1, width / 2, height / 2},
        {1, 1, 1600, 1100}, {width - 30, height - 30, 20, 20},
    };
    for (const auto& values : cases) {
        SCOPED_TRACE(testing::PrintToString(values));
        store(values);
        main::restorePlacement();
        window.show();
        const QRect frame = window.frameGeometry();
        // The frame counts, so the title bar and borders must be on the screen as well.
        EXPECT_TRUE(available.contains(frame)) << frame.width() << " x " << frame.height();

        main::savePlacement();
        // The window may have been fitted to the screen, but the stored values stay, since nobody
        // moved it.
        EXPECT_EQ(stored(), values);
        window.hide();
    }

    main::restorePlacement();
    window.show();
    // Moving down and back up ends at the same place, yet has to count as moved.
    window.move(window.pos() + QPoint(0, 1));
    window.move(window.pos() - QPoint(0, 1));
    window.resize(window.size() - QSize(3, 0));
    main::savePlacement();
    // The position is that of the frame, while width and height leave the frame out.
    EXPECT_EQ(stored(), (std::array<qint64, 4>{window.x(), window.y(), window.width(), window.height()}));
}

} // namespace
} // namespace qorda::test
