// The recorded payloads of the suite (tests/data/corpus); VANTOREL_CORPUS names
// another copy. The suite's copy lists every recorded file in manifest.txt,
// which is read from there whichever copy is used: a copy missing a folder or a
// file fails the tests that read the corpus rather than giving them fewer
// payloads.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::test {

inline std::filesystem::path corpus() {
  const char* env = std::getenv("VANTOREL_CORPUS");
  return std::filesystem::path(env && *env ? env : VANTOREL_DEFAULT_CORPUS).lexically_normal();
}

inline std::filesystem::path corpus_manifest() {
  return std::filesystem::path(VANTOREL_DEFAULT_CORPUS) / "manifest.txt";
}

// What is wrong with the corpus, one problem a line, naming each path; empty
// when nothing is.
inline std::string corpus_missing() {
  namespace fs = std::filesystem;
  const fs::path root = corpus();
  if (!fs::is_directory(root)) return "recorded payload corpus not found at " + root.string();
  std::ifstream in(corpus_manifest());
  if (!in) return "corpus manifest not found at " + corpus_manifest().string();
  std::string problems;
  std::set<std::string> listed;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    listed.insert(line);
    const fs::path path = root / line;
    if (!fs::is_directory(path.parent_path())) {
      std::string folder = "recorded folder missing: " + path.parent_path().string() + "\n";
      if (problems.find(folder) == std::string::npos) problems += folder;
    } else if (!fs::is_regular_file(path)) {
      problems += "recorded file missing: " + path.string() + "\n";
    }
  }
  std::vector<std::string> unlisted;
  for (const auto& dir : fs::directory_iterator(root)) {
    if (!dir.is_directory()) continue;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      const auto ext = e.path().extension();
      if (ext != ".json" && ext != ".jsonl") continue;
      if (!listed.contains(fs::relative(e.path(), root).generic_string()))
        unlisted.push_back(e.path().string());
    }
  }
  std::sort(unlisted.begin(), unlisted.end());
  for (const auto& path : unlisted)
    problems += "recorded file not listed in " + corpus_manifest().string() + ": " + path + "\n";
  if (!problems.empty()) problems.pop_back();
  return problems;
}

// A test over the corpus fails without it rather than pass on no payload.
#define VANTOREL_REQUIRE_CORPUS()                                                                \
  do {                                                                                           \
    if (std::string why = ::vantorel::test::corpus_missing(); !why.empty()) GTEST_FAIL() << why; \
  } while (0)

// The files in `dir` with the extension `ext`, in name order; a folder without
// any is a failure of the calling test.
inline std::vector<std::filesystem::path> files_of(const std::filesystem::path& dir,
                                                   std::string_view ext) {
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(dir))
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().extension() == ext) files.push_back(e.path());
  if (files.empty()) ADD_FAILURE() << "no recorded " << ext << " file in " << dir.string();
  std::sort(files.begin(), files.end());
  return files;
}

// The non-empty lines of the files in `dir` with the extension `ext`, files in
// name order.
inline std::vector<std::string> lines_of(const std::filesystem::path& dir, std::string_view ext) {
  std::vector<std::string> out;
  for (const auto& f : files_of(dir, ext)) {
    std::ifstream in(f);
    std::string line;
    while (std::getline(in, line))
      if (!line.empty()) out.push_back(line);
  }
  return out;
}

}  // namespace vantorel::test
