// The recorded payloads of the suite (tests/data/corpus); VANTOREL_CORPUS names
// another copy.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::test {

inline std::filesystem::path corpus() {
  const char* env = std::getenv("VANTOREL_CORPUS");
  return std::filesystem::path(env && *env ? env : VANTOREL_DEFAULT_CORPUS).lexically_normal();
}

// Why a test that reads the corpus cannot: empty while the corpus is there.
inline std::string corpus_missing() {
  if (std::filesystem::is_directory(corpus())) return {};
  return "recorded payload corpus not found at " + corpus().string();
}

// A test over the corpus fails without it rather than pass on no payload.
#define VANTOREL_REQUIRE_CORPUS()                                                                \
  do {                                                                                           \
    if (std::string why = ::vantorel::test::corpus_missing(); !why.empty()) GTEST_FAIL() << why; \
  } while (0)

// The non-empty lines of the files in `dir` with the extension `ext`, files in
// name order.
inline std::vector<std::string> lines_of(const std::filesystem::path& dir, std::string_view ext) {
  std::vector<std::string> out;
  if (!std::filesystem::exists(dir)) return out;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ext) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    std::ifstream in(f);
    std::string line;
    while (std::getline(in, line))
      if (!line.empty()) out.push_back(line);
  }
  return out;
}

}  // namespace vantorel::test
