#include "charts/charts.h"

#include <png.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "charts/axes.h"
#include "charts/cairo_backend.h"
#include "charts/svg_canvas.h"
#include "stand/test_folder.h"
#include "stocking/stocking.h"

namespace vando {
namespace {

namespace fs = std::filesystem;
using Call = RecordingCanvas::Call;

CourseRow Row(int year, float tpa, float ba, bool after = false) {
  CourseRow r;
  r.year = year;
  r.TPA = tpa;
  r.BA = ba;
  r.QMD = QuadraticMeanDiameter(tpa, ba);
  r.merchCuft = ba * 20;
  r.sawBdft = ba * 50;
  r.afterCut = after;
  return r;
}

// An oak stand grown past the axis top (172 sq ft) and thinned back, with
// points close together so that the year labels must make room.
StandCourse Course() {
  StandCourse s;
  s.property = "OZARK UPLANDS";
  s.stand = "OAKHICK";
  s.guide = kOakGuide;
  s.volumes = true;
  s.bdftRule = "INT. 1/4";
  s.rows = {Row(2000, 620, 96),  Row(2005, 600, 104), Row(2010, 580, 112), Row(2015, 560, 124),
            Row(2020, 520, 140), Row(2025, 480, 172), Row(2025, 300, 80, true),
            Row(2030, 290, 92),  Row(2035, 280, 100)};
  CourseRow cut = Row(2025, 180, 92);
  s.cuts = {cut};
  s.rows.back().stocking = {true, kOakGuide, 95.4f, 68.26f, 124.7f, 210.2f};
  return s;
}

std::vector<const Call*> Of(const RecordingCanvas& c, Call::Kind kind, Role role) {
  std::vector<const Call*> v;
  for (const Call& k : c.calls)
    if (k.kind == kind && k.role == role) v.push_back(&k);
  return v;
}

const Call& FirstPlot(const RecordingCanvas& c) {
  for (const Call& k : c.calls)
    if (k.kind == Call::Plot) return k;
  ADD_FAILURE() << "no plot";
  return c.calls.front();
}

void ExpectNoTextOverlaps(const RecordingCanvas& c) {
  std::vector<const Call*> texts;
  for (const Call& k : c.calls)
    if (k.kind == Call::Text) texts.push_back(&k);
  for (std::size_t i = 0; i < texts.size(); ++i)
    for (std::size_t j = i + 1; j < texts.size(); ++j)
      EXPECT_FALSE(texts[i]->box.Overlaps(texts[j]->box))
          << "'" << texts[i]->text << "' and '" << texts[j]->text << "'";
}

TEST(StockingChart, CourseAtItsDataPositionsInsideAnAxisThatHoldsItAndLabelsApart) {
  const StandCourse s = Course();
  RecordingCanvas c;
  DrawStockingChart(c, s);
  const Call& plot = FirstPlot(c);
  // Fitted to the course (280 to 620 trees, 80 to 172 sq ft) and to the
  // A-line and B-line on the rays of its least and greatest diameter: not
  // the guide's whole 0 to 1,600 trees.
  const StockingGuide& g = Guide(kOakGuide);
  float qlo = 100, qhi = 0;
  for (const CourseRow& r : s.rows) qlo = std::min(qlo, r.QMD), qhi = std::max(qhi, r.QMD);
  for (float q : {qlo, qhi})
    for (bool aLine : {true, false}) {
      const GuidePoint p = LineOnRay(g, aLine, q);
      EXPECT_TRUE(p.TPA >= plot.x0 && p.TPA <= plot.x1 && p.BA >= plot.y0 && p.BA <= plot.y1) << q << aLine;
    }
  EXPECT_LT(plot.x1 - plot.x0, 1000);
  EXPECT_GE(plot.y1, 172);
  const Box& a = plot.box;
  const auto markers = Of(c, Call::Marker, Role::CourseMarker);
  ASSERT_EQ(markers.size(), s.rows.size());
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const Point at = markers[i]->points[0];
    EXPECT_NEAR(at.x, a.x0 + (s.rows[i].TPA - plot.x0) / (plot.x1 - plot.x0) * (a.x1 - a.x0), 1e-3) << i;
    EXPECT_NEAR(at.y, a.y1 - (s.rows[i].BA - plot.y0) / (plot.y1 - plot.y0) * (a.y1 - a.y0), 1e-3) << i;
    EXPECT_TRUE(a.Contains(at)) << i;
  }
  // Joined in order: seven growth segments and one arrow, whose head is at
  // the point after the cut.
  EXPECT_EQ(Of(c, Call::Lines, Role::Course).size(), 7u);
  const auto heads = Of(c, Call::Fill, Role::Thinning);
  ASSERT_EQ(heads.size(), 2u);  // the legend's, then the chart's
  const Point after = markers[6]->points[0], tip = heads.back()->points[0];
  EXPECT_LT(std::hypot(tip.x - after.x, tip.y - after.y), 8);
  ExpectNoTextOverlaps(c);
  // Year labels: inside the plotting area, each clear of every marker.
  const auto years = Of(c, Call::Text, Role::CourseLabel);
  EXPECT_GE(years.size(), 7u);
  for (const Call* y : years) {
    EXPECT_TRUE(a.Holds(y->box)) << y->text;
    for (const Call* m : markers) EXPECT_FALSE(y->box.Overlaps(m->box)) << y->text;
  }
  // The named lines, a label per percent line, and every diameter
  // labelled outside the plotting area.
  std::vector<std::string> guide;
  for (const Call* k : Of(c, Call::Text, Role::GuideLabel)) guide.push_back(k->text);
  EXPECT_EQ(guide, (std::vector<std::string>{"A-line, 100 %", "B-line"}));
  EXPECT_EQ(Of(c, Call::Text, Role::PercentLabel).size(), Of(c, Call::Lines, Role::PercentLine).size());
  const auto diameters = Of(c, Call::Text, Role::DiameterLabel);
  EXPECT_GE(diameters.size(), 4u);
  for (const Call* d : diameters) EXPECT_FALSE(d->box.Overlaps(a)) << d->text;
  // Numbers as people write them: no float noise.
  const std::regex plain(R"(\d{1,4})");
  for (const Call* t : Of(c, Call::Text, Role::TickLabel)) EXPECT_TRUE(std::regex_match(t->text, plain)) << t->text;
  for (const Call* t : diameters) EXPECT_TRUE(std::regex_match(t->text, std::regex(R"(\d{1,2} in)"))) << t->text;
  // The last point's stocking figures, rounded as people read them.
  std::vector<std::string> legend;
  for (const Call* t : Of(c, Call::Text, Role::Legend)) legend.push_back(t->text);
  const std::string line =
      "In 2035: stocking 95 %, QMD 8.1 in; B-line 68.3 sq ft, 125 trees; stand density index 210";
  EXPECT_NE(std::find(legend.begin(), legend.end(), line), legend.end()) << line;
}

// Forty points packed close, one far past both axes' ends: the axes grow,
// every point stays inside, and where the years cannot all stand beside
// their points every point is numbered, apart from every other label, and
// the numbers' legend gives every point's year.
TEST(StockingChart, CrowdedCourseNumbersEveryPointWithALegend) {
  StandCourse s = Course();
  s.rows.clear();
  for (int i = 0; i < 40; ++i) s.rows.push_back(Row(2000 + i, 400 - i * 2.0f, 90 + (i % 7) * 1.5f));
  s.rows.push_back(Row(2040, 3100, 260));
  RecordingCanvas c;
  DrawStockingChart(c, s);
  const Call& plot = FirstPlot(c);
  EXPECT_GE(plot.x1, 3100);
  EXPECT_GE(plot.y1, 260);
  for (const Call* m : Of(c, Call::Marker, Role::CourseMarker)) EXPECT_TRUE(plot.box.Contains(m->points[0]));
  EXPECT_TRUE(Of(c, Call::Text, Role::CourseLabel).empty());
  std::vector<std::string> numbers;
  for (const Call* t : Of(c, Call::Text, Role::PointNumber)) numbers.push_back(t->text);
  std::vector<std::string> legend;
  for (const Call* t : Of(c, Call::Text, Role::Legend)) legend.push_back(t->text);
  for (std::size_t i = 0; i < s.rows.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), n), numbers.end()) << n;
    const std::string entry = n + "  " + std::to_string(s.rows[i].year);
    EXPECT_NE(std::find(legend.begin(), legend.end(), entry), legend.end()) << entry;
  }
  ExpectNoTextOverlaps(c);
  // A few points far apart keep their years.
  StandCourse few = Course();
  RecordingCanvas c2;
  DrawStockingChart(c2, few);
  EXPECT_EQ(Of(c2, Call::Text, Role::CourseLabel).size(), few.rows.size());
  EXPECT_TRUE(Of(c2, Call::Text, Role::PointNumber).empty());
}

// A clearcut at the end: the course ends at the last standing point, marked
// as the final harvest, with no arrow to the empty stand; the figures below
// the chart are that point's.
TEST(StockingChart, FinalHarvestEndsTheCourse) {
  StandCourse s = Course();
  s.rows.resize(8);  // to 2030
  s.rows.back().stocking = {true, kOakGuide, 80.2f, 60.0f, 110.0f, 190.4f};
  s.rows.push_back(Row(2030, 0, 0, true));
  s.rows.back().QMD = 0;
  s.cuts.push_back(Row(2030, 290, 92));
  RecordingCanvas c;
  DrawStockingChart(c, s);
  const auto markers = Of(c, Call::Marker, Role::CourseMarker);
  ASSERT_EQ(markers.size(), 8u);  // not the empty stand's point
  // One arrow, the 2025 thinning's; its head is the legend's and its own.
  EXPECT_EQ(Of(c, Call::Fill, Role::Thinning).size(), 2u);
  const auto harvest = Of(c, Call::Lines, Role::Harvest);
  ASSERT_EQ(harvest.size(), 1u);
  const Point last = markers.back()->points[0];
  Box around{1e9, 1e9, -1e9, -1e9};
  for (const Point& p : harvest[0]->points)
    around = {std::min(around.x0, p.x), std::min(around.y0, p.y), std::max(around.x1, p.x), std::max(around.y1, p.y)};
  EXPECT_TRUE(around.Contains(last));
  std::vector<std::string> texts;
  for (const Call& k : c.calls)
    if (k.kind == Call::Text) texts.push_back(k.text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "2030, final harvest"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "In 2030, before the final harvest: stocking 80 %, QMD 7.6 in; B-line 60.0 sq ft, "
                      "110 trees; stand density index 190"),
            texts.end());
  ExpectNoTextOverlaps(c);
  // Without any standing point the figures' line says so.
  StandCourse empty = s;
  empty.rows = {Row(2000, 0, 0)};
  RecordingCanvas c2;
  DrawStockingChart(c2, empty);
  bool said = false;
  for (const Call& k : c2.calls) said = said || k.text == "No stocking figures: the stand has no standing trees.";
  EXPECT_TRUE(said);
}

// Reineke's diagram: the markers at the logarithms of QMD and trees per
// acre, every line of equal SDI the same SDI at both its ends.
TEST(DensityChart, CourseOnLogarithmicAxesAndLinesOfEqualDensity) {
  const StandCourse s = Course();
  RecordingCanvas c;
  DrawDensityChart(c, s);
  const Call& plot = FirstPlot(c);
  const Box& a = plot.box;
  const auto markers = Of(c, Call::Marker, Role::CourseMarker);
  ASSERT_EQ(markers.size(), s.rows.size());
  auto data = [&](Point p) {
    const double lq = plot.x0 + (p.x - a.x0) / (a.x1 - a.x0) * (plot.x1 - plot.x0);
    const double lt = plot.y0 + (a.y1 - p.y) / (a.y1 - a.y0) * (plot.y1 - plot.y0);
    return std::pair<double, double>{std::pow(10.0, lq), std::pow(10.0, lt)};
  };
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const auto [qmd, tpa] = data(markers[i]->points[0]);
    EXPECT_NEAR(qmd, s.rows[i].QMD, 1e-3 * s.rows[i].QMD) << i;
    EXPECT_NEAR(tpa, s.rows[i].TPA, 1e-3 * s.rows[i].TPA) << i;
  }
  const auto lines = Of(c, Call::Lines, Role::DensityLine);
  ASSERT_GE(lines.size(), 3u);
  for (const Call* l : lines) {
    const auto [q0, t0] = data(l->points.front());
    const auto [q1, t1] = data(l->points.back());
    const double sdi0 = t0 * std::pow(q0 / 10, 1.605), sdi1 = t1 * std::pow(q1 / 10, 1.605);
    EXPECT_NEAR(sdi0, sdi1, 1e-6 * sdi0);
    EXPECT_NEAR(sdi0, std::round(sdi0 / 10) * 10, 1e-6 * sdi0);  // a round level
  }
  EXPECT_FALSE(Of(c, Call::Text, Role::DensityLabel).empty());
  ExpectNoTextOverlaps(c);
}

// Two runs of a stand: each panel holds one line per run.
TEST(ComparisonChart, OneLinePerRunInEveryPanel) {
  StandCourse a = Course(), b = Course();
  for (CourseRow& r : b.rows) r.BA *= 0.8f;
  for (std::size_t i = 0; i < a.rows.size(); ++i) {
    a.rows[i].stocking = {true, kOakGuide, 90, 60, 100, 200};
    b.rows[i].stocking = {true, kOakGuide, 70, 60, 100, 160};
  }
  RecordingCanvas c;
  DrawComparisonChart(c, {a, b}, {"run 1", "run 2"});
  int plots = 0;
  for (const Call& k : c.calls) plots += k.kind == Call::Plot;
  EXPECT_EQ(plots, 4);
  EXPECT_EQ(Of(c, Call::Lines, Role::Course).size(), 8u);
  EXPECT_EQ(Of(c, Call::Marker, Role::CourseMarker).size(), 8 * a.rows.size());  // four panels, two runs
  ExpectNoTextOverlaps(c);
}

// Titles name the stand alone when the tree list names no property.
TEST(ChartTitles, NoLeadingCommaWithoutAProperty) {
  StandCourse s = Course();
  s.property = "";
  for (void (*draw)(Canvas&, const StandCourse&) : {DrawStockingChart, DrawDensityChart, DrawYieldChart}) {
    RecordingCanvas c;
    draw(c, s);
    const auto titles = Of(c, Call::Text, Role::Title);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0]->text.rfind("Stand OAKHICK: ", 0), 0u) << titles[0]->text;
  }
  EXPECT_EQ(ChartTitle("OZARK", "", "growth and yield"), "OZARK: growth and yield");
}

// Figures of many digits: every text stays on the page and clear of the
// others, the plotting areas moved right to hold the axis numbers.
TEST(ChartAxes, HugeFiguresKeepTheirLabelsOnThePage) {
  StandCourse s = Course();
  for (CourseRow& r : s.rows) r.sawBdft = r.BA * 2e7f, r.merchCuft = r.BA * 4e6f, r.TPA *= 40;
  for (CourseRow& r : s.cuts) r.sawBdft = r.BA * 2e7f, r.merchCuft = r.BA * 4e6f, r.TPA *= 40;
  const Box page{0, 0, kChartWidth, kChartHeight};
  for (void (*draw)(Canvas&, const StandCourse&) : {DrawStockingChart, DrawYieldChart}) {
    RecordingCanvas c;
    draw(c, s);
    for (const Call& k : c.calls)
      if (k.kind == Call::Text) {
        EXPECT_TRUE(page.Holds(k.box)) << k.text << " at " << k.box.x0;
      }
    ExpectNoTextOverlaps(c);
  }
}

// Axis steps of 1, 2 or 5 and tick numbers without the noise of adding
// steps in binary.
TEST(ChartAxes, NiceStepsAndPlainTickNumbers) {
  struct Step { double range; int ticks; double step; } steps[] = {
      {150, 8, 20}, {172, 8, 20}, {1600, 8, 200}, {1500, 8, 200}, {10, 5, 2}, {1, 5, 0.2}, {14.4, 5, 5}};
  for (const Step& c : steps) EXPECT_DOUBLE_EQ(NiceStep(c.range, c.ticks), c.step) << c.range;
  EXPECT_DOUBLE_EQ(StepCeiling(172, 20), 180);
  EXPECT_DOUBLE_EQ(StepCeiling(160, 20), 160);
  struct Text { double value, step; const char* text; } texts[] = {
      {0.1 + 0.2, 0.1, "0.3"}, {3 * 0.2, 0.2, "0.6"}, {2030, 5, "2030"}, {1.5, 0.5, "1.5"},
      {-0.0, 20, "0"}, {7 * 0.05, 0.05, "0.35"}};
  for (const Text& c : texts) EXPECT_EQ(TickText(c.value, c.step), c.text) << c.value;
}

TEST(YieldChart, PanelsHoldEveryRowAndEveryCut) {
  const StandCourse s = Course();
  RecordingCanvas c;
  DrawYieldChart(c, s);
  std::vector<const Call*> plots;
  for (const Call& k : c.calls)
    if (k.kind == Call::Plot) plots.push_back(&k);
  ASSERT_EQ(plots.size(), 5u);  // trees, basal area, QMD, cubic feet, board feet
  const auto markers = Of(c, Call::Marker, Role::CourseMarker);
  ASSERT_EQ(markers.size(), 5 * s.rows.size());
  for (std::size_t p = 0; p < plots.size(); ++p) {
    const Box& a = plots[p]->box;
    for (std::size_t i = 0; i < s.rows.size(); ++i) {
      const Point at = markers[p * s.rows.size() + i]->points[0];
      EXPECT_TRUE(a.Contains(at)) << p << " " << i;
      EXPECT_NEAR(at.x, a.x0 + (s.rows[i].year - plots[p]->x0) / (plots[p]->x1 - plots[p]->x0) *
                                  (a.x1 - a.x0), 1e-3);
      if (p == 0) {  // trees per acre
        EXPECT_NEAR(at.y, a.y1 - s.rows[i].TPA / plots[0]->y1 * (a.y1 - a.y0), 1e-3) << i;
      }
    }
  }
  // The basal-area panel: the removal's bar stands 92 sq ft high.
  const Call& ba = *plots[1];
  const auto removals = Of(c, Call::Fill, Role::Removal);
  ASSERT_EQ(removals.size(), 5u);
  const double barTop = removals[1]->points[2].y;
  EXPECT_NEAR(barTop, ba.box.y1 - 92 / ba.y1 * (ba.box.y1 - ba.box.y0), 1e-3);
  EXPECT_EQ(Of(c, Call::Lines, Role::CutMark).size(), 5u);
  ExpectNoTextOverlaps(c);
  // Without volumes, three panels.
  StandCourse novol = s;
  novol.volumes = false;
  RecordingCanvas c3;
  DrawYieldChart(c3, novol);
  int n = 0;
  for (const Call& k : c3.calls) n += k.kind == Call::Plot;
  EXPECT_EQ(n, 3);
}

// The attributes of each element of one kind in an SVG document, in order.
std::vector<std::map<std::string, std::string>> Elements(const std::string& svg, const std::string& tag,
                                                         std::vector<std::string>* texts = nullptr) {
  std::vector<std::map<std::string, std::string>> out;
  const std::regex element("<" + tag + R"re(((?: [a-zA-Z-]+="[^"]*")*)/?>)re" + (tag == "text" ? "([^<]*)</text>" : ""));
  const std::regex attribute(R"re(([a-zA-Z-]+)="([^"]*)")re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it) {
    std::map<std::string, std::string> a;
    const std::string attrs = (*it)[1];
    for (auto at = std::sregex_iterator(attrs.begin(), attrs.end(), attribute); at != std::sregex_iterator(); ++at)
      a[(*at)[1]] = (*at)[2];
    out.push_back(a);
    if (texts) texts->push_back((*it)[2]);
  }
  return out;
}

// The SVG for the screen is the recording's drawing: every text an element
// with its box's corner (its baseline one ascent below), its measured width
// and its characters; every marker at its place; the same bytes each time.
TEST(SvgCanvas, TextAndMarkersWhereTheRecordingPutsThem) {
  StandCourse s = Course();
  s.stand = "<script>alert(1)</script>";
  for (void (*draw)(Canvas&, const StandCourse&) : {DrawStockingChart, DrawDensityChart, DrawYieldChart}) {
    RecordingCanvas rec;
    draw(rec, s);
    const std::string svg = ChartSvg([&](Canvas& c) { draw(c, s); });
    EXPECT_EQ(svg, ChartSvg([&](Canvas& c) { draw(c, s); }));
    EXPECT_EQ(svg.find("<script"), std::string::npos);
    std::vector<std::string> texts;
    const auto elements = Elements(svg, "text", &texts);
    std::vector<const Call*> recorded;
    for (const Call& k : rec.calls)
      if (k.kind == Call::Text) recorded.push_back(&k);
    ASSERT_EQ(elements.size(), recorded.size());
    for (std::size_t i = 0; i < recorded.size(); ++i) {
      const Call& k = *recorded[i];
      const auto& e = elements[i];
      const double size = std::stod(e.at("font-size"));
      std::string shown = texts[i];
      for (auto [from, to] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}, {"&#39;", "'"}})
        for (std::size_t at; (at = shown.find(from)) != std::string::npos;) shown.replace(at, std::strlen(from), to);
      EXPECT_EQ(shown, k.text);
      const double width = std::stod(e.at("textLength"));
      if (e.count("transform")) {  // vertical: its box is the text turned
        EXPECT_NEAR(width, k.box.y1 - k.box.y0, 0.01) << k.text;
        continue;
      }
      EXPECT_NEAR(width, k.box.x1 - k.box.x0, 0.01) << k.text;
      EXPECT_NEAR(std::stod(e.at("x")), k.box.x0, 0.01) << k.text;
      EXPECT_NEAR(std::stod(e.at("y")) - TextAscent(size), k.box.y0, 0.01) << k.text;
    }
    const auto circles = Elements(svg, "circle");
    std::vector<const Call*> markers;
    for (const Call& k : rec.calls)
      if (k.kind == Call::Marker) markers.push_back(&k);
    ASSERT_EQ(circles.size(), markers.size());
    for (std::size_t i = 0; i < markers.size(); ++i) {
      EXPECT_NEAR(std::stod(circles[i].at("cx")), markers[i]->points[0].x, 0.01);
      EXPECT_NEAR(std::stod(circles[i].at("cy")), markers[i]->points[0].y, 0.01);
      EXPECT_EQ(circles[i].at("class"), RoleClass(markers[i]->role));
    }
  }
}

struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("vando-charts-test-" + std::to_string(getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
};

struct Rgb {
  int r, g, b;
};

// The decoded picture, row by row, 3 bytes a pixel.
std::vector<unsigned char> ReadPng(const fs::path& file, int& w, int& h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> px(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) return {};
  w = static_cast<int>(image.width);
  h = static_cast<int>(image.height);
  return px;
}

Rgb At(const std::vector<unsigned char>& px, int w, Point p) {
  const std::size_t i = (static_cast<std::size_t>(std::lround(p.y)) * w + std::lround(p.x)) * 3;
  return {px[i], px[i + 1], px[i + 2]};
}

void ExpectNear(Rgb a, Rgb b, int tolerance, const std::string& what) {
  EXPECT_LE(std::abs(a.r - b.r), tolerance) << what;
  EXPECT_LE(std::abs(a.g - b.g), tolerance) << what;
  EXPECT_LE(std::abs(a.b - b.b), tolerance) << what;
}

// Both files of both charts are written, never over earlier ones; the
// PNG decodes to the page with the course's colour at a marker's centre,
// and rsvg-convert renders the SVG to the same pixels at the sampled points.
TEST(ChartFiles, PngAndSvgAgreeAtSampledPixelsAndNothingIsReplaced) {
  Scratch scratch;
  const StandCourse s = Course();
  auto draw = [&](Canvas& c) { DrawStockingChart(c, s); };
  std::string error;
  const auto first = WriteChartFiles(draw, scratch.dir, "OAKHICK-2035-stocking", error);
  const auto second = WriteChartFiles(draw, scratch.dir, "OAKHICK-2035-stocking", error);
  EXPECT_EQ(first, (std::vector<std::string>{"OAKHICK-2035-stocking.svg", "OAKHICK-2035-stocking.png"}));
  EXPECT_EQ(second, (std::vector<std::string>{"OAKHICK-2035-stocking-2.svg", "OAKHICK-2035-stocking-2.png"}));
  // The same chart gives the same bytes, in the SVG and in the PNG.
  for (std::size_t k = 0; k < 2; ++k) {
    std::ifstream a(scratch.dir / first[k], std::ios::binary), b(scratch.dir / second[k], std::ios::binary);
    std::stringstream ta, tb;
    ta << a.rdbuf();
    tb << b.rdbuf();
    EXPECT_EQ(ta.str(), tb.str()) << first[k];
  }
  int w = 0, h = 0;
  const auto png = ReadPng(scratch.dir / first[1], w, h);
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(w, kChartWidth);
  EXPECT_EQ(h, kChartHeight);
  RecordingCanvas rec;
  DrawStockingChart(rec, s);
  const auto markers = Of(rec, Call::Marker, Role::CourseMarker);
  std::vector<std::pair<Point, Rgb>> samples = {{{5, 5}, {255, 255, 255}},
                                                {{1595, 995}, {255, 255, 255}}};
  for (const Call* m : markers) samples.push_back({m->points[0], {26, 51, 153}});  // 0.1, 0.2, 0.6
  for (const auto& [p, colour] : samples)
    ExpectNear(At(png, w, p), colour, 3, "PNG at " + std::to_string(p.x) + "," + std::to_string(p.y));
  // The page's frame: a dark line along the plotting area's left edge.
  const Box& a = FirstPlot(rec).box;
  const Rgb frame = At(png, w, {a.x0, (a.y0 + a.y1) / 2});
  EXPECT_LT(frame.r + frame.g + frame.b, 200);

  if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "rsvg-convert is missing (scripts/setup.sh installs librsvg2-bin)";
  const fs::path svg = scratch.dir / first[0], out = scratch.dir / "rsvg.png";
  const std::string cmd = "rsvg-convert -o '" + out.string() + "' '" + svg.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  int rw = 0, rh = 0;
  const auto rendered = ReadPng(out, rw, rh);
  ASSERT_FALSE(rendered.empty());
  EXPECT_EQ(rw, kChartWidth);
  EXPECT_EQ(rh, kChartHeight);
  for (const auto& [p, colour] : samples)
    ExpectNear(At(rendered, rw, p), At(png, w, p), 8,
               "SVG against PNG at " + std::to_string(p.x) + "," + std::to_string(p.y));
  ExpectNear(At(rendered, rw, {a.x0, (a.y0 + a.y1) / 2}), frame, 40, "frame");
}

// A disk too small for a chart: its file and the system's reason are named
// (once only "the chart could not be written"), and no part of either file
// is left.
TEST(ChartFiles, AFullDiskIsNamedWithItsReasonAndLeavesNothing) {
  TestFolder f;
  SmallFileSystem small("small", "size=32k,nr_inodes=16");
  if (!small.skipped.empty()) GTEST_SKIP() << small.skipped;
  const StandCourse s = Course();
  std::string error;
  EXPECT_TRUE(WriteChartFiles([&](Canvas& c) { DrawStockingChart(c, s); }, "small", "OAKHICK-2035-stocking", error)
                  .empty());
  EXPECT_EQ(error, "small/OAKHICK-2035-stocking.png: No space left on device");
  EXPECT_TRUE(fs::is_empty("small"));
}

TEST(ChartFiles, StandChartsNamedAfterStandAndYearOneScreenLineEach) {
  Scratch scratch;
  std::istringstream in;
  std::ostringstream out;
  Console con(in, out, false);
  Program p(con);
  p.hdr.property = "OZARK UPLANDS   ";
  p.hdr.stand = "OAK/HICK";  // no path may come from a stand's name
  p.st.year = 2034;
  SummaryRow r;
  r.year = 2034;
  r.v = {300, 8, 110, 0, 0, 0, 0, 0, 0, 0};
  p.st.summary.row[0] = r;
  p.st.summary.count = 1;
  const auto lines = WriteStandCharts(p, scratch.dir);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       " Chart written: OAK_HICK-2034-stocking.svg",
                       " Chart written: OAK_HICK-2034-stocking.png",
                       " Chart written: OAK_HICK-2034-density.svg",
                       " Chart written: OAK_HICK-2034-density.png",
                       " Chart written: OAK_HICK-2034-yield.svg",
                       " Chart written: OAK_HICK-2034-yield.png"}));
  for (const char* f : {"OAK_HICK-2034-stocking.svg", "OAK_HICK-2034-yield.png"})
    EXPECT_GT(fs::file_size(scratch.dir / f), 1000u) << f;
  // An SVG a browser opens: an svg element of the page's size in pixels.
  std::ifstream svg(scratch.dir / "OAK_HICK-2034-stocking.svg");
  std::stringstream text;
  text << svg.rdbuf();
  EXPECT_NE(text.str().find("<svg"), std::string::npos);
  EXPECT_NE(text.str().find("width=\"1600px\""), std::string::npos);
}

}  // namespace
}  // namespace vando
