// The tool's transcript: the command line in both styles, the exit code, the streams with their
// byte counts, control characters made visible and long streams cut at both ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/steps/transcript.hpp"

namespace review {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

const std::vector<std::string> review_json{"review", "--json"};
const std::vector<std::string> review_only{"review"};

// The default arguments give `review --json`; after_start passes review_only instead, so its
// command line stays short. The working directory is text to be printed, and nothing here creates
// it.
ToolCommand posix_start(const std::vector<std::string>& arguments = review_json) {
  return {"/opt/mg/mossgate", arguments, "/tmp/mg-review-int-42-900"};
}

// The output comes before the error text, and the signal last, so that most cases can leave the
// later ones out. stopped_at_deadline is not a parameter: a case about the deadline sets it on the
// returned run.
ToolRun run_of(std::optional<std::int32_t> code, std::string_view out, std::string_view err = {},
               std::optional<int> signal = std::nullopt) {
  ToolRun run;
  run.exit_code = code;
  run.stdout_bytes = Bytes(out);
  run.stderr_bytes = Bytes(err);
  run.termination_signal = signal;
  return run;
}

// The transcript's text after the start lines.
std::string after_start(const ToolRun& run) {
  const ToolCommand start = posix_start(review_only);
  // Both calls get the same command and style, so the start lines must come out byte for byte
  // alike for the prefix check to hold. This also ties run_transcript to start_transcript: a run's
  // transcript has to open with exactly the text that was shown at the start.
  const std::string all = run_transcript(CommandStyle::posix_shell, start, run);
  const std::string head = start_transcript(CommandStyle::posix_shell, start);
  // The expectation does not end the function, so after a mismatch the cut below still happens by
  // length alone, and the caller's comparison fails as well.
  EXPECT_TRUE(all.starts_with(head)) << all;
  return all.substr(head.size());
}

TEST(StartTranscript, PosixShellStyle) {
  EXPECT_EQ(start_transcript(CommandStyle::posix_shell, posix_start()),
            "command line: /opt/mg/mossgate review --json\n"
            "working directory: /tmp/mg-review-int-42-900\n");
  // One argument for each kind of POSIX quoting. A single quote cannot stand inside single quotes,
  // so the quoted part is closed, an escaped quote added and a new part opened: it's becomes
  // 'it'\''s'. A blank needs plain quotes, and the escape character needs the $'...' form with an
  // octal escape, which keeps it off the console.
  const std::vector<std::string> odd{"it's", "two words", "\x1b[2J"};
  EXPECT_EQ(start_transcript(CommandStyle::posix_shell,
                             {"/opt/my tools/mossgate", odd, "/tmp/a b/mg-review-int-1-2"}),
            "command line: '/opt/my tools/mossgate' 'it'\\''s' 'two words' $'\\033[2J'\n"
            "working directory: '/tmp/a b/mg-review-int-1-2'\n");
}

TEST(StartTranscript, WindowsStyleIsTheCommandLineTheToolReceives) {
  // The program path is quoted although it holds no blank, while the working directory, which is
  // no part of the command line, gets quotes only where it has a blank, as in the second half of
  // this test.
  EXPECT_EQ(start_transcript(CommandStyle::windows,
                             {"C:\\mg\\mossgate.exe", review_json, "C:\\Temp\\mg-review-int-1-200"}),
            "command line: \"C:\\mg\\mossgate.exe\" review --json\n"
            "working directory: C:\\Temp\\mg-review-int-1-200\n");
  // The escape character appears as \x1b and, having no blank beside it, without quotes. Here the
  // line differs from what the tool receives, since control characters are made visible after the
  // Windows quoting rules have had their say.
  const std::vector<std::string> odd{"two words", "\x1b[2J", "say \"hi\""};
  EXPECT_EQ(start_transcript(CommandStyle::windows,
                             {"C:\\my tools\\mossgate.exe", odd, "C:\\a b\\mg-review-int-1-2"}),
            "command line: \"C:\\my tools\\mossgate.exe\" \"two words\" \\x1b[2J \"say \\\"hi\\\"\"\n"
            "working directory: \"C:\\a b\\mg-review-int-1-2\"\n");
}

TEST(StartTranscript, WindowsStyleSaysWhenNoCommandLineCanBeFormed) {
  // A Windows program name has no escape for a quote, so this path cannot be written on a command
  // line. The reason takes the command line's place, and the working directory still follows.
  EXPECT_EQ(start_transcript(CommandStyle::windows, {"C:\\a\"b.exe", review_json, "C:\\w"}),
            "command line: (none can be formed: the program path holds a quote)\n"
            "working directory: C:\\w\n");
}

TEST(RunTranscript, ShowsTheStartTheExitCodeAndBothStreams) {
  // The first stream ends with a line feed and the second does not, yet both sections end in
  // exactly one. The counts are those of the bytes received: two lines of 7 characters and a line
  // feed make 16, and warn makes 4.
  EXPECT_EQ(run_transcript(CommandStyle::posix_shell, posix_start(review_only),
                           run_of(1, "out one\nout two\n", "warn")),
            "command line: /opt/mg/mossgate review\n"
            "working directory: /tmp/mg-review-int-42-900\n"
            "exit code: 1\n"
            "standard output (16 bytes):\n"
            "| out one\n"
            "| out two\n"
            "standard error (4 bytes):\n"
            "| warn\n");
}

// `line` holds its closing line feed, so a prefix match on it cannot accept a longer line, such as
// "exit code: 0" followed by more digits.
struct EndCase {
  const char* what;
  std::optional<std::int32_t> code;
  std::optional<int> signal;
  std::string_view line;
};

// The codes include a negative one and the largest 32-bit signed value, which must print as signed
// decimals. With no code, the signal is named if there is one; otherwise the line says only that
// there is no code.
const EndCase end_cases[] = {
    {"zero", 0, std::nullopt, "exit code: 0\n"},
    {"negative", -1, std::nullopt, "exit code: -1\n"},
    {"largest", 2147483647, std::nullopt, "exit code: 2147483647\n"},
    {"ended by a signal", std::nullopt, 9, "no exit code (ended by signal 9)\n"},
    {"no code and no signal", std::nullopt, std::nullopt, "no exit code\n"},
};

TEST(RunTranscript, ExitCodeOrNone) {
  for (const EndCase& c : end_cases) {
    // A prefix is enough here, because the sections of the two empty streams follow the exit line.
    EXPECT_TRUE(after_start(run_of(c.code, {}, {}, c.signal)).starts_with(c.line)) << c.what;
  }
}

// A run stopped at its deadline says so after its exit code, before streams that are as far as
// they came; a run that got to its end says nothing of the kind.
TEST(RunTranscript, SaysWhenTheRunWasStoppedAtItsDeadline) {
  // `after_start` in this struct is the expected text; the call in the loop below still reaches
  // the function of that name, as the member is found only through `c`. The stop and the exit code
  // are independent: a stopped run may carry a signal, a code of 1 or even a code of 0.
  const struct {
    const char* what;
    std::optional<DeadlineStop> stop;
    std::optional<std::int32_t> code;
    std::optional<int> signal;
    std::string_view out;
    std::string_view err;
    std::string_view after_start;
  } cases[] = {
      {"the tool ended", DeadlineStop::tool_ended, std::nullopt, 15, "# Tag pla", "",
       "no exit code (ended by signal 15)\n"
       "the tool was ended: it was still running at the test case's end-after limit; its streams "
       "are shown as far as they came\n"
       "standard output (9 bytes):\n"
       "| # Tag pla\n"
       "standard error (0 bytes)\n"},
      {"ended on Windows", DeadlineStop::tool_ended, 1, std::nullopt, "", "warn",
       "exit code: 1\n"
       "the tool was ended: it was still running at the test case's end-after limit; its streams "
       "are shown as far as they came\n"
       "standard output (0 bytes)\n"
       "standard error (4 bytes):\n"
       "| warn\n"},
      {"its output left open", DeadlineStop::output_left_open, 0, std::nullopt, "parent\n", "",
       "exit code: 0\n"
       "the run was stopped at the test case's end-after limit: the tool had ended, but a process "
       "that it started still held its output open; its streams are shown as far as they came\n"
       "standard output (7 bytes):\n"
       "| parent\n"
       "standard error (0 bytes)\n"},
      {"not stopped", std::nullopt, 0, std::nullopt, "parent\n", "",
       "exit code: 0\n"
       "standard output (7 bytes):\n"
       "| parent\n"
       "standard error (0 bytes)\n"},
  };
  for (const auto& c : cases) {
    ToolRun run = run_of(c.code, c.out, c.err, c.signal);
    // Set before the transcript is made, since run_of leaves this field as ToolRun initialises it.
    run.stopped_at_deadline = c.stop;
    EXPECT_EQ(after_start(run), c.after_start) << c.what;
  }
}

// `shown` is the whole section as standard output would have it, heading included. The standard
// error test reuses the table by swapping the heading, so each entry must start with "standard
// output".
struct StreamCase {
  const char* what;
  std::string_view out;
  std::string_view shown;
};

// The heading counts raw bytes, not shown ones: the escape sequence case has 4 + 5 + 3 + 2 = 14
// bytes though its text is longer. A final line feed ends the last line and starts no new one, so
// "\n" is one empty line, shown as a bar without a trailing blank. The sv suffix keeps the nul
// case at two bytes, and the split literal in the C1 case stops the hex escape from taking in the
// digit 2.
const StreamCase stream_cases[] = {
    {"empty", ""sv, "standard output (0 bytes)\n"sv},
    {"one byte", "x"sv, "standard output (1 byte):\n| x\n"sv},
    {"blank lines", "a\n\n\nb"sv, "standard output (5 bytes):\n| a\n|\n|\n| b\n"sv},
    {"a lone line feed", "\n"sv, "standard output (1 byte):\n|\n"sv},
    {"tab stays", "\tindented\n"sv, "standard output (10 bytes):\n| \tindented\n"sv},
    {"escape sequences and carriage returns", "\x1b[2J\x1b[31mred\r\n"sv,
     "standard output (14 bytes):\n| \\x1b[2J\\x1b[31mred\\r\n"sv},
    {"C1 control", "\xC2\x9B" "2J"sv, "standard output (4 bytes):\n| \\u009b2J\n"sv},
    {"decoded as stdout_text decodes", "f\xFFo\xE2\x80\x94"sv,
     "standard output (6 bytes):\n| f\xEF\xBF\xBDo\xE2\x80\x94\n"sv},
    {"nul, and a lone byte of a C1 control's encoding", "\x00\x85"sv,
     "standard output (2 bytes):\n| \\x00\xEF\xBF\xBD\n"sv},
};

TEST(RunTranscript, StandardOutputWithItsByteCount) {
  for (const StreamCase& c : stream_cases) {
    EXPECT_EQ(after_start(run_of(0, c.out)),
              "exit code: 0\n" + std::string(c.shown) + "standard error (0 bytes)\n")
        << c.what;
  }
}

TEST(RunTranscript, StandardErrorIsShownTheSameWay) {
  for (const StreamCase& c : stream_cases) {
    std::string shown(c.shown);
    // Only the leading heading is replaced; the byte count and the lines after it must be the same
    // for both streams.
    shown.replace(0, "standard output"sv.size(), "standard error");
    EXPECT_EQ(after_start(run_of(0, {}, c.out)),
              "exit code: 0\nstandard output (0 bytes)\n" + shown)
        << c.what;
  }
}

// The stream section of a transcript whose only output is `out`.
std::string stdout_section(std::string_view out) {
  // Exit code 0 and an empty standard error make the text on both sides of the section fixed, so
  // it can be cut out by length. Tests that use this can compare the section alone.
  const std::string text = after_start(run_of(0, out));
  const std::string open = "exit code: 0\n";
  const std::string close = "standard error (0 bytes)\n";
  EXPECT_TRUE(text.starts_with(open) && text.ends_with(close)) << text;
  return text.substr(open.size(), text.size() - open.size() - close.size());
}

TEST(RunTranscript, StreamOfBothPartsTogetherIsWhole) {
  // 4096 + 4096 = 8192 bytes is the longest stream shown whole. The number in the expected heading
  // also pins the sum of the two constants.
  const std::string out(transcript_head_bytes + transcript_tail_bytes, 'a');
  EXPECT_EQ(stdout_section(out), "standard output (8192 bytes):\n| " + out + "\n");
}

TEST(RunTranscript, LongerStreamIsCutToItsFirstAndLastBytes) {
  // Written as numbers rather than with the constants, so that a change of either part's size
  // fails here. One byte more than the limit leaves out just the "m", which also covers the
  // singular "1 byte".
  const std::string head(4096, 'h');
  const std::string tail(4096, 't');
  EXPECT_EQ(stdout_section(head + "m" + tail),
            "standard output (8193 bytes, cut in the middle):\n| " + head +
                "\n[... 1 byte left out ...]\n| " + tail + "\n");
  const std::string lines = "line\n";
  // Five bytes a line divide 1000000 evenly, so the loop stops at exactly that size. 4096 = 819 *
  // 5 + 1, which puts both boundaries inside a line.
  std::string out;
  while (out.size() < 1000000) out += lines;
  const std::string section = stdout_section(out);
  // The head is 819 lines and "l"; the tail is the line feed of a line, then 819 lines.
  std::string expected = "standard output (1000000 bytes, cut in the middle):\n";
  for (int i = 0; i < 819; ++i) expected += "| line\n";
  // The note about the left-out bytes has no bar, which sets it apart from the tool's own lines.
  // The head's partial line is closed before it, and the tail starts on a new line, here with the
  // rest of a line that is only its line feed.
  expected += "| l\n[... " + std::to_string(1000000 - 8192) + " bytes left out ...]\n|\n";
  for (int i = 0; i < 819; ++i) expected += "| line\n";
  EXPECT_EQ(section, expected);
}

struct BoundaryCase {
  const char* what;
  std::string_view sequence;  // one character that the head's or the tail's boundary cuts
  // How many of the character's bytes lie before the boundary, from 1 to its length less one; 0 or
  // the full length would not cut it.
  std::size_t bytes_before_boundary;
};

// Every way in which a boundary can fall inside a two-, three- or four-byte character.
const BoundaryCase boundary_cases[] = {
    {"two bytes, cut after the first", "\xC3\xBC"sv, 1},
    {"three bytes, cut after the first", "\xE2\x80\x94"sv, 1},
    {"three bytes, cut after the second", "\xE2\x80\x94"sv, 2},
    {"four bytes, cut after the first", "\xF0\x9F\x99\x82"sv, 1},
    {"four bytes, cut after the second", "\xF0\x9F\x99\x82"sv, 2},
    {"four bytes, cut after the third", "\xF0\x9F\x99\x82"sv, 3},
};

// A character cut by a boundary goes whole with the bytes left out; no U+FFFD appears.
TEST(RunTranscript, BoundaryInsideACharacterLeavesTheWholeCharacterOut) {
  // Long enough to keep the two boundaries far apart, so that each half of the loop tests one of
  // them while the other falls between plain letters.
  const std::string middle(5000, 'm');
  for (const BoundaryCase& c : boundary_cases) {
    const std::size_t size = c.sequence.size();
    // Shorter by the bytes that must still fall in the head. For the two-byte character, 4095
    // letters put its first byte at offset 4095 and its second at 4096, the first offset past the
    // head. The head shown is then 4095 bytes, and 2 + 5000 = 5002 are left out.
    const std::string head(transcript_head_bytes - c.bytes_before_boundary, 'h');
    const std::string at_head =
        head + std::string(c.sequence) + middle + std::string(transcript_tail_bytes, 't');
    EXPECT_EQ(stdout_section(at_head),
              "standard output (" + std::to_string(at_head.size()) +
                  " bytes, cut in the middle):\n| " + head + "\n[... " +
                  std::to_string(size + middle.size()) + " bytes left out ...]\n| " +
                  std::string(transcript_tail_bytes, 't') + "\n")
        << "head: " << c.what;

    // The mirror image: the tail's window must start inside the character. With three bytes cut
    // after the first, two fall in the window, so 4094 letters follow them. The character moves
    // out, leaving those 4094 letters shown and 5003 bytes left out.
    const std::string tail(transcript_tail_bytes - (size - c.bytes_before_boundary), 't');
    const std::string at_tail =
        std::string(transcript_head_bytes, 'h') + middle + std::string(c.sequence) + tail;
    EXPECT_EQ(stdout_section(at_tail),
              "standard output (" + std::to_string(at_tail.size()) +
                  " bytes, cut in the middle):\n| " + std::string(transcript_head_bytes, 'h') +
                  "\n[... " + std::to_string(middle.size() + size) + " bytes left out ...]\n| " +
                  tail + "\n")
        << "tail: " << c.what;
  }
}

// A whole character just before a boundary stays: only a cut character moves it.
TEST(RunTranscript, CharacterEndingAtABoundaryStays) {
  // The em dash takes three bytes, so each part is exactly 4096 bytes, with the character touching
  // the boundary but not crossing it. Only the 100 middle bytes go.
  const std::string head = std::string(transcript_head_bytes - 3, 'h') + "\xE2\x80\x94";
  const std::string tail = "\xE2\x80\x94" + std::string(transcript_tail_bytes - 3, 't');
  const std::string out = head + std::string(100, 'm') + tail;
  EXPECT_EQ(stdout_section(out), "standard output (8292 bytes, cut in the middle):\n| " + head +
                                     "\n[... 100 bytes left out ...]\n| " + tail + "\n");
}

// Bytes that are no character stay where they are; each part shows them as U+FFFD, as the whole
// stream's decoding would.
TEST(RunTranscript, IllFormedBytesAtABoundaryStayInTheirPart) {
  // The byte E2 opens a three-byte character, but 82 is followed by a letter, so the two form
  // none. E2 is the head's last byte and stays, shown as U+FFFD. Of the 4096 + 1 + 4106 = 8203
  // bytes, 11 are left out: 82 and ten letters.
  const std::string head = std::string(transcript_head_bytes - 1, 'h') + "\xE2";
  const std::string out = head + "\x82" + std::string(transcript_tail_bytes + 10, 't');
  EXPECT_EQ(stdout_section(out),
            "standard output (8203 bytes, cut in the middle):\n| " +
                std::string(transcript_head_bytes - 1, 'h') +
                "\xEF\xBF\xBD\n[... 11 bytes left out ...]\n| " +
                std::string(transcript_tail_bytes, 't') + "\n");
}

// Nothing a tool prints reaches the transcript as a control character but line feed and tab.
TEST(RunTranscript, HoldsNoControlCharacterButLineFeedAndTab) {
  std::string out;
  for (int b = 0; b < 256; ++b) out += static_cast<char>(b);
  // In the run of byte values above, C2 is followed by C3 and so starts no valid character. The
  // first and last C1 controls are therefore added in their proper two-byte form.
  out += "\xC2\x80\xC2\x9F";
  // Past 8192 bytes, so the check also covers a stream that is cut, in both sections.
  std::string big;
  while (big.size() < 20000) big += out;
  const std::string text =
      run_transcript(CommandStyle::posix_shell, posix_start(), run_of(0, big, big));
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    ASSERT_TRUE(byte == '\n' || byte == '\t' || (byte >= 0x20 && byte != 0x7F)) << "at " << i;
    if (byte == 0xC2) {
      // C2 80 to C2 9F encode the C1 controls; from C2 A0 on, the characters are printable. Should
      // C2 be the last byte, the index reaches the string's terminating nul, which is a valid read
      // and fails the check.
      ASSERT_GE(static_cast<unsigned char>(text[i + 1]), 0xA0) << "at " << i;
    }
  }
}

}  // namespace
}  // namespace review
