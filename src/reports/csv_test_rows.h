// The rows of a CSV file the reports wrote, read back for the tests.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace vando::testing {

// Rows of a file without quoted fields, by the values of two columns.
inline std::map<std::string, std::map<std::string, std::string>> ReadRows(
    const char* file, const char* key1 = "group", const char* key2 = "class") {
  std::ifstream in(file);
  std::string line;
  std::vector<std::string> names;
  std::map<std::string, std::map<std::string, std::string>> rows;
  while (std::getline(in, line)) {
    EXPECT_TRUE(!line.empty() && line.back() == '\r') << file;
    line.pop_back();
    std::vector<std::string> f(1);
    for (char c : line) {
      if (c == ',') {
        f.emplace_back();
      } else {
        f.back().push_back(c);
      }
    }
    if (names.empty()) {
      names = f;
      continue;
    }
    EXPECT_EQ(f.size(), names.size()) << line;
    std::map<std::string, std::string> r;
    for (std::size_t i = 0; i < f.size() && i < names.size(); ++i) r[names[i]] = f[i];
    rows[r[key1] + "/" + r[key2]] = r;
  }
  return rows;
}

inline float Num(const std::map<std::string, std::string>& r, const char* name) {
  return std::stof(r.at(name));
}

}  // namespace vando::testing
