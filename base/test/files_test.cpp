// The report writer and same_file on both platforms: new and replaced files, the temporary file's
// name, files planted at the names it tries, failures that leave nothing behind, the check of a
// place before it is written, and which spellings of a path name one file. The platform's own
// cases are in file_posix_test.cpp and file_windows_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/files.hpp"
#include "files_test_support.hpp"
#include "scratch_directory.hpp"

namespace {

using base::Error;
using base::same_file;
using base::temporary_file_name;
using base::TemporaryNames;
using base::write_output_file;
using testkit::read_file;
using base::test::expect_same_file_both_ways;
using base::test::quoted;
using base::test::SameFileCase;
using testkit::ScratchDirectory;
using testkit::write_file;

// Gives the names in order, then fresh random ones, and counts the calls.
TemporaryNames names_from(std::vector<std::string> names, int& calls) {
  return [names = std::move(names), &calls]() -> std::expected<std::string, Error> {
    const auto at = static_cast<std::size_t>(calls++);
    if (at < names.size()) return names[at];
    return temporary_file_name();
  };
}

TEST(WriteOutputFile, MakesANewFileAndReplacesAnOldOneWholeWithNothingLeftBeside) {
  const ScratchDirectory dir;
  const std::string path = dir.file("report.xml");
  const std::string long_text(300000, 'x');
  const std::vector<std::string> texts = {"first report\n", long_text, "short\n", ""};
  for (const std::string& text : texts) {
    ASSERT_TRUE(write_output_file(path, text)) << text.size();
    EXPECT_EQ(read_file(path), text) << text.size();
    EXPECT_EQ(dir.names(), std::vector<std::string>{"report.xml"});
  }
}

TEST(WriteOutputFile, ANameOfTheLongestLengthAFileSystemTakesWorks) {
  const ScratchDirectory dir;
  const std::string name(255, 'n');
  ASSERT_TRUE(write_output_file(dir.file(name), "first"));
  const auto replaced = write_output_file(dir.file(name), "second");
  ASSERT_TRUE(replaced) << replaced.error().operation << ": " << replaced.error().description;
  EXPECT_EQ(read_file(dir.file(name)), "second");
  EXPECT_EQ(dir.names(), std::vector<std::string>{name});
}

TEST(TemporaryFileName, IsADotSixteenHexDigitsAndTmpAndDiffersEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const auto name = temporary_file_name();
    ASSERT_TRUE(name) << name.error().description;
    ASSERT_EQ(name->size(), 21U) << *name;
    EXPECT_TRUE(name->starts_with('.')) << *name;
    EXPECT_TRUE(name->ends_with(".tmp")) << *name;
    EXPECT_EQ(name->find_first_not_of("0123456789abcdef", 1), 17U) << *name;
    seen.insert(*name);
  }
  EXPECT_EQ(seen.size(), 200U);
  // Sixteen digits of independent random bits: every digit appears somewhere in 3200 of them.
  std::set<char> digits;
  for (const std::string& name : seen) digits.insert(name.begin() + 1, name.begin() + 17);
  EXPECT_EQ(digits.size(), 16U);
}

TEST(WriteOutputFile, AFileOrDirectoryAtATemporaryNameIsLeftAloneAndAnotherNameTried) {
  const ScratchDirectory dir;
  write_file(dir.path() / ".planted-file.tmp", "someone else's");
  std::filesystem::create_directory(dir.path() / ".planted-dir.tmp");
  int calls = 0;
  const auto written = write_output_file(
      dir.file("report.xml"), "the report",
      names_from({".planted-file.tmp", ".planted-dir.tmp"}, calls));
  ASSERT_TRUE(written) << written.error().operation << ": " << written.error().description;
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(read_file(dir.path() / "report.xml"), "the report");
  EXPECT_EQ(read_file(dir.path() / ".planted-file.tmp"), "someone else's");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / ".planted-dir.tmp"));
  EXPECT_EQ(dir.names(),
            (std::vector<std::string>{".planted-dir.tmp", ".planted-file.tmp", "report.xml"}));
}

TEST(WriteOutputFile, WhenEveryTemporaryNameIsTakenItFailsAndChangesNothing) {
  const ScratchDirectory dir;
  write_file(dir.path() / ".taken.tmp", "someone else's");
  write_file(dir.path() / "report.xml", "old report");
  int calls = 0;
  const auto written =
      write_output_file(dir.file("report.xml"), "new report",
                        names_from(std::vector<std::string>(100, ".taken.tmp"), calls));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().operation, "create " + quoted(dir.file(".taken.tmp")));
  EXPECT_FALSE(written.error().description.empty());
  EXPECT_GT(calls, 1) << "a taken name is tried again";
  EXPECT_LT(calls, 100) << "but not forever";
  EXPECT_EQ(read_file(dir.path() / "report.xml"), "old report");
  EXPECT_EQ(read_file(dir.path() / ".taken.tmp"), "someone else's");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{".taken.tmp", "report.xml"}));
}

TEST(WriteOutputFile, AFailedNameSourceIsTheError) {
  const ScratchDirectory dir;
  const TemporaryNames failing = []() -> std::expected<std::string, Error> {
    return std::unexpected(Error{"get random bits", "no entropy"});
  };
  const auto written = write_output_file(dir.file("report.xml"), "bytes", failing);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().operation, "get random bits");
  EXPECT_EQ(written.error().description, "no entropy");
  EXPECT_TRUE(dir.names().empty());
}

// A rename that fails after the temporary file was written: here a directory appears at the
// target's name while the writer works, as another program could make one.
TEST(WriteOutputFile, AFailedRenameRemovesTheTemporaryFileAndSaysWhatItRenamed) {
  const ScratchDirectory dir;
  const std::string target = dir.file("report.xml");
  const TemporaryNames racing = [&]() -> std::expected<std::string, Error> {
    std::filesystem::create_directories(dir.path() / "report.xml" / "inside");
    return ".racing.tmp";
  };
  const auto written = write_output_file(target, "bytes", racing);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().operation,
            "rename " + quoted(dir.file(".racing.tmp")) + " to " + quoted(target));
  EXPECT_FALSE(written.error().description.empty());
  EXPECT_EQ(dir.names(), std::vector<std::string>{"report.xml"});
}

TEST(WriteOutputFile, AFailureSaysWhatWasBeingDoneAndLeavesNothing) {
  const ScratchDirectory dir;
  std::filesystem::create_directory(dir.path() / "a-directory");
  write_file(dir.path() / "a-file", "kept");
  // Each path, and the part of it that the error must name.
  const std::pair<std::string, std::string> cases[] = {
      {dir.file("no-such-dir") + "/report.xml", dir.file("no-such-dir")},
      {dir.file("a-file") + "/report.xml", dir.file("a-file")},
      {dir.file("a-directory"), dir.file("a-directory")},
  };
  for (const auto& [path, named] : cases) {
    const auto written = write_output_file(path, "bytes");
    ASSERT_FALSE(written) << path;
    // The quoted path that the error names begins with the quoted part.
    const std::string part = quoted(named);
    EXPECT_NE(written.error().operation.find(part.substr(0, part.size() - 1)), std::string::npos)
        << path << ": " << written.error().operation;
    EXPECT_FALSE(written.error().description.empty()) << path;
  }
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"a-directory", "a-file"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "a-directory"));
  EXPECT_EQ(read_file(dir.path() / "a-file"), "kept");
}

// --- The place check ---------------------------------------------------------------------------

using base::prepare_output_file;
using base::test::Description;
using base::test::verdict_of;

TEST(PrepareOutputFile, MakesMissingDirectoriesAndRefusesWhatTheWriterWouldRefuse) {
  const ScratchDirectory dir;
  std::filesystem::create_directory(dir.path() / "a-directory");
  write_file(dir.path() / "a-file", "not a directory");
  write_file(dir.path() / "old.xml", "an old report");
  const std::string below_file = dir.file("a-file");
  struct Case {
    std::string path;
    std::string verdict;
  };
  const Case cases[] = {
      {dir.file("new.xml"), "accepted"},
      {dir.file("old.xml"), "accepted"},
      {(dir.path() / "made" / "deeper" / "new.xml").string(), "accepted"},
      // Made once, then there: a second look takes them as they are.
      {(dir.path() / "made" / "deeper" / "new.xml").string(), "accepted"},
      {dir.file("a-directory"), "file '" + dir.file("a-directory") + "': write " +
                                    quoted(dir.file("a-directory")) + ": ..."},
      {below_file + "/report.xml", "directory_not_made '" + below_file +
                                       "': create the directory " + quoted(below_file) + ": ..."},
      {below_file + "/sub/report.xml", "directory_not_made '" + below_file +
                                           "': create the directory " + quoted(below_file) +
                                           ": ..."},
      {dir.file("new-dir") + "/",
       "file '" + dir.file("new-dir") + "/': write " + quoted(dir.file("new-dir") + "/") + ": ..."},
  };
  for (const Case& c : cases) EXPECT_EQ(verdict_of(c.path, Description::elided), c.verdict) << c.path;

  // Nothing but the directories: no file at the paths, none beside them, the old one as it was.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"a-directory", "a-file", "made", "old.xml"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "made" / "deeper"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "a-directory"));
  EXPECT_EQ(read_file(dir.path() / "old.xml"), "an old report");
  EXPECT_EQ(read_file(dir.path() / "a-file"), "not a directory");
}

// The check alone changes nothing; preparing makes what the check judged, and what it made can
// be taken back.
TEST(CheckOutputPlace, JudgesMissingDirectoriesWithoutMakingThem) {
  const ScratchDirectory dir;
  const std::string deep = (dir.path() / "m1" / "m2" / "new.xml").string();
  EXPECT_TRUE(base::check_output_place(deep));
  const std::string too_long = (dir.path() / "m1" / std::string(300, 'n')).string();
  const auto refused = base::check_output_place(too_long);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().refused, base::OutputPlaceError::Refused::file);
  const std::string long_directory = (dir.path() / "m1" / std::string(300, 'd') / "r.xml").string();
  const auto below_long = base::check_output_place(long_directory);
  ASSERT_FALSE(below_long);
  EXPECT_EQ(below_long.error().refused, base::OutputPlaceError::Refused::directory_not_made);
  EXPECT_FALSE(prepare_output_file(too_long));
  EXPECT_TRUE(dir.names().empty()) << "nothing is made";

  const auto prepared = prepare_output_file(deep);
  ASSERT_TRUE(prepared);
  EXPECT_EQ(prepared->made_directories,
            (std::vector<std::string>{(dir.path() / "m1").string(),
                                      (dir.path() / "m1" / "m2").string()}));
  base::remove_made_directories(*prepared);
  EXPECT_TRUE(dir.names().empty());
}

// Preparing that fails after it has made directories (here the probe file in the directory that
// it made cannot be named) takes back what it made: a refused run leaves the file system as it
// found it.
TEST(PrepareOutputFile, APlaceThatFailsPartWayLeavesNoDirectoryItMade) {
  const ScratchDirectory dir;
  const std::filesystem::path made = dir.path() / "m1";
  const std::string report = (made / "m2" / "new.xml").string();
  const TemporaryNames fail_once_made = [&]() -> std::expected<std::string, Error> {
    if (std::filesystem::exists(made)) {
      return std::unexpected(Error{"get random bits for a temporary file name", "no bits", 5});
    }
    return temporary_file_name();
  };
  const auto prepared = prepare_output_file(report, fail_once_made);
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error().refused, base::OutputPlaceError::Refused::directory_closed);
  EXPECT_EQ(prepared.error().error.description, "no bits");
  EXPECT_TRUE(dir.names().empty()) << "m1 and m1/m2 were made and are gone again";
}

// A report with other hard links is rewritten in place, as `>` rewrites it: every name shows the
// new report, where a rename would have left the other names on the old one.
TEST(WriteOutputFile, AFileWithOtherHardLinksIsWrittenInPlaceUnderEveryName) {
  const ScratchDirectory dir;
  write_file(dir.path() / "report.xml", "an old report, longer than the new one");
  std::filesystem::create_hard_link(dir.path() / "report.xml", dir.path() / "other-name.xml");
  EXPECT_TRUE(base::check_output_place(dir.file("report.xml")));
  EXPECT_TRUE(write_output_file(dir.file("report.xml"), "new"));
  EXPECT_EQ(read_file(dir.path() / "report.xml"), "new");
  EXPECT_EQ(read_file(dir.path() / "other-name.xml"), "new");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"other-name.xml", "report.xml"}));
}

// What the check accepts, the writer writes; what it refuses, the writer fails on too.
TEST(PrepareOutputFile, APlaceItAcceptsIsWrittenAndOneItRefusesIsNot) {
  const ScratchDirectory dir;
  std::filesystem::create_directory(dir.path() / "a-directory");
  write_file(dir.path() / "a-file", "");
  const std::string paths[] = {
      dir.file("new.xml"),
      (dir.path() / "missing" / "new.xml").string(),
      dir.file("a-file"),
      dir.file("a-directory"),
      dir.file("a-file") + "/report.xml",
  };
  for (const std::string& path : paths) {
    const bool accepted = prepare_output_file(path).has_value();
    const auto written = write_output_file(path, "the report");
    EXPECT_EQ(written.has_value(), accepted) << path;
    if (accepted) {
      EXPECT_EQ(read_file(path), "the report") << path;
    }
  }
}

TEST(SameFile, SpellingsOfOneFileAreOneAndDifferentFilesAreNot) {
  const ScratchDirectory dir;
  std::filesystem::create_directory(dir.path() / "sub");
  write_file(dir.path() / "a.xml", "a");
  write_file(dir.path() / "b.xml", "b");
  std::filesystem::create_hard_link(dir.path() / "a.xml", dir.path() / "hard.xml");
  const std::string d = dir.path().string();
  const SameFileCase cases[] = {
      {d + "/a.xml", d + "/a.xml", true},
      {d + "/a.xml", d + "/./a.xml", true},
      {d + "/a.xml", d + "/sub/../a.xml", true},
      {d + "/a.xml", d + "//a.xml", true},
      {d + "/a.xml", d + "/hard.xml", true},
      {d + "/a.xml", d + "/b.xml", false},
      {d + "/a.xml", d + "/sub", false},
      // Missing files: one directory and one name is one file.
      {d + "/new.xml", d + "/new.xml", true},
      {d + "/new.xml", d + "/sub/../new.xml", true},
      {d + "/new.xml", d + "/./new.xml", true},
      {d + "/new.xml", d + "/other.xml", false},
      {d + "/new.xml", d + "/sub/new.xml", false},
      {d + "/new/deeper.xml", d + "/./new/deeper.xml", true},
      {d + "/new/deeper.xml", d + "/new/other.xml", false},
      // Through a missing directory, as the writer will find it once it has made it.
      {d + "/out1/r.xml", d + "/out1/sub/../r.xml", true},
      {d + "/out1/r.xml", d + "/out1/sub/./../../out1/r.xml", true},
      {d + "/out1/r.xml", d + "/out1/sub/../sub/r.xml", false},
      // One that exists is not one that is missing.
      {d + "/a.xml", d + "/sub/a.xml", false},
      {d + "/sub", d + "/sub/new.xml", false},
  };
  expect_same_file_both_ways(cases);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"a.xml", "b.xml", "hard.xml", "sub"}))
      << "looking makes nothing";
}

TEST(SameFile, APathThatCannotNameAFileIsAnError) {
  const ScratchDirectory dir;
  write_file(dir.path() / "a-file", "");
  const auto through_file = same_file(dir.file("a-file") + "/x.xml", dir.file("a-file"));
  ASSERT_FALSE(through_file);
  EXPECT_NE(through_file.error().operation.find(quoted(dir.file("a-file") + "/x.xml")),
            std::string::npos)
      << through_file.error().operation;
  EXPECT_FALSE(same_file("", dir.file("a-file")));
}

}  // namespace
