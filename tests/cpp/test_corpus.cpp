// A copy of the corpus without a folder or a file, or with a file the manifest
// does not list, fails the tests that read it, naming each path.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "corpus.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

TEST(Corpus, PartialCopyNamesWhatIsMissing) {
  const fs::path copy = fs::path(testing::TempDir()) / "vantorel_partial_corpus";
  fs::remove_all(copy);
  fs::copy(VANTOREL_DEFAULT_CORPUS, copy, fs::copy_options::recursive);
  fs::remove_all(copy / "chat_completions");
  fs::remove(copy / "responses" / "openai_text.jsonl");
  std::ofstream(copy / "anthropic_messages" / "unlisted.json") << "{}";
  ASSERT_EQ(setenv("VANTOREL_CORPUS", copy.c_str(), 1), 0);
  const std::string got = test::corpus_missing();
  unsetenv("VANTOREL_CORPUS");
  EXPECT_EQ(got,
            "recorded folder missing: " + (copy / "chat_completions").string() +
                "\nrecorded file missing: " + (copy / "responses" / "openai_text.jsonl").string() +
                "\nrecorded file not listed in " + test::corpus_manifest().string() + ": " +
                (copy / "anthropic_messages" / "unlisted.json").string());
  // A test reading a folder that is not there fails too, whether it checked first or not.
  EXPECT_NONFATAL_FAILURE(test::lines_of(copy / "chat_completions", ".jsonl"),
                          "no recorded .jsonl file in " + (copy / "chat_completions").string());
  fs::remove_all(copy);
}

TEST(Corpus, MissingCopyIsNamed) {
  ASSERT_EQ(setenv("VANTOREL_CORPUS", "/nonexistent/corpus", 1), 0);
  const std::string got = test::corpus_missing();
  unsetenv("VANTOREL_CORPUS");
  EXPECT_EQ(got, "recorded payload corpus not found at /nonexistent/corpus");
}

}  // namespace
}  // namespace vantorel
