// index.html as a browser paints it: headless Chromium takes a screenshot of the page of a sample
// run, and the heat map must really be there in colour. Skipped where Chromium is not installed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "plot_run.h"
#include "support/png_reader.h"
#include "support/run_fixtures.h"

namespace {

using namespace plot_test;
namespace fs = std::filesystem;

const char* const kChromium = "/usr/bin/chromium";

struct Colours {
    long chromatic_pixels = 0;  // clearly coloured: viridis cells, not text, greys or white
    // Colours that fill areas, not the edges of anti-aliased text and lines: at least 100 pixels.
    std::size_t area_colours = 0;
};

Colours colours_of(const RgbImage& image) {
    Colours colours;
    std::map<int, long> pixels_of_colour;
    for (std::size_t p = 0; p + 2 < image.rgb.size(); p += 3) {
        const int r = image.rgb[p], g = image.rgb[p + 1], b = image.rgb[p + 2];
        if (std::max({r, g, b}) - std::min({r, g, b}) <= 40) continue;
        ++colours.chromatic_pixels;
        ++pixels_of_colour[(r << 16) | (g << 8) | b];
    }
    for (const auto& [colour, count] : pixels_of_colour)
        if (count >= 100) ++colours.area_colours;
    return colours;
}

// Renders `page` in a 1200 x 900 window and reads the screenshot.
RgbImage screenshot(const fs::path& page, const fs::path& work) {
    const fs::path png = work / "screenshot.png";
    const std::string command =
        std::string("timeout 120 ") + kChromium +
        " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
        " --disable-background-networking --disable-component-update --disable-sync"
        " --user-data-dir='" +
        (work / "profile").string() + "' --screenshot='" + png.string() +
        "' --window-size=1200,900 'file://" + page.string() + "' > '" +
        (work / "chromium.log").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(work / "chromium.log");
    RgbImage image;
    std::string error;
    EXPECT_TRUE(read_png(png.string(), image, error)) << error;
    return image;
}

Colours painted_colours(const fs::path& run_directory) {
    std::ostringstream out, err;
    wavix_plot::PlotOptions options;
    options.directory = run_directory;
    EXPECT_EQ(wavix_plot::make_pictures(options, out, err), 0) << err.str();
    ScratchDirectory work;
    const RgbImage image = screenshot(run_directory / "index.html", work.path());
    EXPECT_EQ(image.width, 1200);
    EXPECT_EQ(image.height, 900);
    return colours_of(image);
}

TEST(IndexInBrowser, PaintsTheHeatMapOfTheRun) {
    if (!fs::exists(kChromium)) GTEST_SKIP() << kChromium << " is not installed";
    ScratchDirectory run;
    write_sample_run(run.path());
    const Colours colours = painted_colours(run.path());
    // The cells of the first heat map, beside the plan, cover about 370 x 190 pixels.
    EXPECT_GT(colours.chromatic_pixels, 40000);
    EXPECT_GT(colours.area_colours, 40u);
}

TEST(IndexInBrowser, APageWithoutHeatMapPaintsAlmostNoColour) {
    if (!fs::exists(kChromium)) GTEST_SKIP() << kChromium << " is not installed";
    // The same run with the plan only: the measure above must come from the heat map.
    ScratchDirectory run;
    PlanScene scene;
    scene.walls = office_walls();
    write_file(run / "PLAN.LAB", plan_drawing(scene));
    const Colours colours = painted_colours(run.path());
    EXPECT_LT(colours.chromatic_pixels, 10000);
    EXPECT_LT(colours.area_colours, 10u);
}

}  // namespace
