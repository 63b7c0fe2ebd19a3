// The picture of the drawing: every record drawn, V upwards, and the two views labelled.
#include "plot/drawing/plan_picture.h"

#include <gtest/gtest.h>

#include "plot/readers/plan_reader.h"
#include "support/run_fixtures.h"
#include "support/xml_checker.h"

namespace {

using namespace plot_test;

TEST(PlanPicture, DrawsEveryRecordWithVUpwardsAndLabelsBothViews) {
    PlanScene scene;
    scene.walls = office_walls();
    ScratchDirectory dir;
    write_file(dir / "PLAN.LAB", plan_drawing(scene) + line_record(0, -500, 0, 500));
    const wavix_plot::PlanDrawing drawing =
        wavix_plot::read_plan_file(dir / "PLAN.LAB", "PLAN.LAB");
    const XmlDocument doc = parse_xml(wavix_plot::plan_svg(drawing, "Floor plan"));
    ASSERT_TRUE(doc.well_formed) << doc.error;

    const auto lines = doc.root.find_all("line", "drawn");
    ASSERT_EQ(lines.size(), drawing.lines.size());
    EXPECT_EQ(doc.root.find_all("circle", "transmitter").size(), 2u);
    // The last record goes from V = -500 up to V = 500: on the page its end is above its start.
    const XmlElement& last = *lines.back();
    EXPECT_EQ(std::stod(last.attribute("y1")), 500.0);
    EXPECT_EQ(std::stod(last.attribute("y2")), -500.0);
    // The elevation circle (V = 1750) is drawn above the plan circle (V = 0).
    const auto circles = doc.root.find_all("circle", "transmitter");
    EXPECT_LT(std::stod(circles[1]->attribute("cy")), std::stod(circles[0]->attribute("cy")));

    double top = 1e9, bottom = -1e9;
    for (const XmlElement* line : lines)
        for (const char* key : {"y1", "y2"}) {
            top = std::min(top, std::stod(line->attribute(key)));
            bottom = std::max(bottom, std::stod(line->attribute(key)));
        }
    const auto labels = doc.root.find_all("text", "view-label");
    ASSERT_EQ(labels.size(), 2u);
    for (const XmlElement* label : labels) {
        const double y = std::stod(label->attribute("y"));
        if (label->text == "Elevation (x, z)")
            EXPECT_LT(y, top);
        else if (label->text == "Plan (x, y)")
            EXPECT_GT(y, bottom);
        else
            ADD_FAILURE() << label->text;
    }
}

}  // namespace
