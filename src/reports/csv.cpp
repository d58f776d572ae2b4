#include "reports/csv.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "text/format.h"

namespace vando {
namespace {

std::string Trimmed(std::string_view s) {
  s = TrimRight(s);
  s.remove_prefix(std::min(s.find_first_not_of(' '), s.size()));
  return std::string(s);
}

// Quadratic mean diameter, inches: the diameter of the tree of mean basal area.
float QMD(float tpa, float ba) { return tpa > 0 ? std::sqrt(ba / (tpa * kBAFactor)) : 0.0f; }

// The key columns every row of a stand report starts with.
CsvRow Key(const Program& p, std::string_view title) {
  return {Trimmed(p.hdr.property), Trimmed(p.hdr.stand), std::to_string(p.st.year),
          std::to_string(p.st.age), std::to_string(p.st.cycle), Trimmed(title)};
}

CsvRow KeyHeader() { return {"property", "stand", "year", "age", "cycle", "report"}; }

CsvRow Joined(CsvRow a, const CsvRow& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string ClassLabel(const StandState& st, int k) {
  const float lower = k == 1 ? 0.0f : st.classLimit.at(k - 2);
  if (k == st.NCLASS) return Trimmed(F(lower, 4, 1)) + "+";
  return Trimmed(F(lower, 4, 1)) + "-" + Trimmed(F(st.classLimit.at(k - 1) - 0.1f, 4, 1));
}

CsvRow Figures(const TallyFigures& f) {
  return {Shortest(f.liveTPA), Shortest(f.liveBA),  Shortest(f.liveDBH),
          Shortest(QMD(f.liveTPA, f.liveBA)), Shortest(f.liveCAI), Shortest(f.cutTPA),
          Shortest(f.cutBA),   Shortest(f.mortTPA), Shortest(f.mortBA)};
}

void ConditionsCsv(Program& p, std::string_view title) {
  const StandTally& T = p.tally;
  const StandState& st = p.st;
  const CsvRow key = Key(p, title);
  std::vector<CsvRow> rows;
  auto add = [&](std::string group, std::string name, std::string cls, std::string label,
                 const TallyFigures& f, std::string site) {
    CsvRow r = Joined(key, {group, name, cls, label});
    r = Joined(r, Figures(f));
    r.push_back(site);
    rows.push_back(r);
  };
  for (int g = 1; g <= kGroups; ++g) {
    const TallyFigures& tot = T.group.at(g - 1);
    if (tot.liveTPA + tot.cutTPA + tot.mortTPA <= 0) continue;
    const std::string name = Trimmed(p.sp.groupName.at(g - 1));
    const std::string site = Shortest(st.SITE.at(g - 1));
    for (int k = 1; k <= st.NCLASS; ++k)
      add(std::to_string(g), name, std::to_string(k), ClassLabel(st, k), T.cell.at(g - 1).at(k - 1),
          site);
    if (st.NCLASS > 1) add(std::to_string(g), name, "ALL", "ALL", tot, site);
  }
  if (st.NCLASS > 1)
    for (int k = 1; k <= st.NCLASS; ++k)
      add("ALL", "ALL SPECIES", std::to_string(k), ClassLabel(st, k), T.cls.at(k - 1), "");
  add("ALL", "STAND TOTALS", "ALL", "ALL", T.stand, "");
  AppendCsv(p, "CONDITIONS.CSV",
            Joined(KeyHeader(), {"group", "group_name", "class", "class_dbh", "live_tpa",
                                 "live_ba_sqft", "mean_dbh_in", "qmd_in", "cai_in_per_year",
                                 "cut_tpa", "cut_ba_sqft", "mort_tpa", "mort_ba_sqft",
                                 "site_index"}),
            rows);
}

CsvRow Volumes(const TallyVolumes& v) {
  return {Shortest(v.sawCuft),  Shortest(v.sawBdft), Shortest(v.pulpCuft),
          Shortest(v.pulpCuft / kCuftPerCord), Shortest(v.sawCuft + v.pulpCuft),
          Shortest(v.resCuft),  Shortest(v.resTons)};
}

void VolumesCsv(Program& p, std::string_view title) {
  const StandTally& T = p.tally;
  const CsvRow key = Key(p, title);
  const std::string rule = p.opt.H == 1 ? "INT. 1/4" : Trimmed(p.sp.volLabel);
  std::vector<CsvRow> rows;
  for (int g = 1; g <= kGroups; ++g) {
    const TallyFigures& tot = T.group.at(g - 1);
    if (tot.liveTPA + tot.cutTPA + tot.mortTPA <= 0) continue;
    CsvRow r = Joined(Joined(key, {std::to_string(g), Trimmed(p.sp.groupName.at(g - 1))}),
                      Volumes(T.groupVol.at(g - 1)));
    rows.push_back(Joined(r, {rule, ""}));
  }
  CsvRow r = Joined(Joined(key, {"ALL", "STAND TOTALS"}), Volumes(T.standVol));
  rows.push_back(Joined(r, {rule, p.st.age > 0 ? Shortest(T.MAI) : ""}));
  AppendCsv(p, "VOLUMES.CSV",
            Joined(KeyHeader(), {"group", "group_name", "saw_cuft", "saw_bdft", "pulp_cuft",
                                 "pulp_cords", "merch_cuft", "residue_cuft", "residue_tons",
                                 "bdft_rule", "mai_cuft_per_year"}),
            rows);
}

CsvRow SummaryRowFields(const Program& p, const SummaryRow& s, int cycle, const char* status) {
  const auto& v = s.v;
  return {Trimmed(p.hdr.property), Trimmed(p.hdr.stand), std::to_string(s.year),
          std::to_string(s.age),   std::to_string(cycle), status,
          Shortest(v[0]),          Shortest(v[3]),        Shortest(v[2]),
          Shortest(v[1]),          Shortest(QMD(v[0], v[2])), Shortest(v[4]),
          Shortest(v[5]),          Shortest(v[6]),        Shortest(v[7]),
          Shortest(v[9]),          Shortest(v[8])};
}

}  // namespace

std::string CsvField(std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

void AppendCsv(Program& p, const std::string& file, const CsvRow& header,
               const std::vector<CsvRow>& rows) {
  std::error_code ec;
  const bool fresh = !std::filesystem::exists(file, ec) || std::filesystem::file_size(file, ec) == 0;
  std::string text;
  auto add = [&text](const CsvRow& r) {
    for (std::size_t i = 0; i < r.size(); ++i) {
      if (i > 0) text += ',';
      text += CsvField(r[i]);
    }
    text += "\r\n";
  };
  if (fresh) add(header);
  for (const CsvRow& r : rows) add(r);
  std::ofstream out(file, std::ios::app | std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  if (!out) p.con.Say(" Cannot write " + file + ": " + std::strerror(errno) + ".");
}

void CsvStandReport(Program& p, std::string_view title) {
  ConditionsCsv(p, title);
  if (p.opt.H != 0) VolumesCsv(p, title);
}

void CsvProjectionSummary(Program& p) {
  const ProjectionSummary& s = p.st.summary;
  std::vector<CsvRow> rows;
  int next = 0;
  for (int c = 0; c <= p.st.cycle && c < kSummaryCycles && next < s.count; ++c) {
    rows.push_back(SummaryRowFields(p, s.row[next++], c, "BEFORE"));
    if (s.mark[c] == 1 && next + 2 <= s.count) {
      rows.push_back(SummaryRowFields(p, s.row[next++], c, "CUT"));
      rows.push_back(SummaryRowFields(p, s.row[next++], c, "AFTER"));
    }
  }
  AppendCsv(p, "SUMMARY.CSV",
            {"property", "stand", "year", "age", "cycle", "status", "live_tpa", "died_tpa",
             "ba_sqft", "mean_dbh_in", "qmd_in", "saw_cuft", "saw_bdft", "pulp_cuft",
             "pulp_cords", "residue_cuft", "residue_tons"},
            rows);
}

}  // namespace vando
