// The events of the JSON stream, spelled as scripts rely on them.
#include "report/json_reporter.hpp"

#include "base/escape.hpp"
#include "options/time_limits.hpp"
#include "text/number.hpp"

namespace harness::internal {
namespace {

// The bytes as a JSON string, quotes included, so that every line parses with a strict reader
// whatever a test printed: control characters become \u escapes, and a byte that is not part of
// well-formed UTF-8 becomes the visible text \xHH.
std::string json_string(std::string_view bytes) {
  // Turns each event into one JSON object on a line of its own and writes it to standard output as
  // it comes. An Object gathers the members as text, and its line() adds the closing brace and the
  // newline. Strings are escaped on the way in, while nested arrays and objects are built first
  // and inserted as finished JSON. Started and ended events keep a map of the tests under way,
  // from which an interruption names those left open. A listing is gathered whole before it is
  // written.
  std::string out;
  base::append_json_string(out, bytes);
  return out;
}

// One JSON object built member by member, in the order the members are added.
class Object {
 public:
  Object& text(std::string_view name, std::string_view value) {
    return raw(name, json_string(value));
  }
  Object& number(std::string_view name, std::uint64_t value) {
    return raw(name, std::to_string(value));
  }
  Object& seconds(std::string_view name, std::chrono::duration<double> value) {
    return raw(name, format_seconds(value.count(), 6));
  }
  Object& boolean(std::string_view name, bool value) { return raw(name, value ? "true" : "false"); }
  // The value is inserted as it stands, so it must already be valid JSON; only the name is escaped
  // here. Nothing checks for a repeated name, so a caller must add each member once.
  Object& raw(std::string_view name, std::string_view json) {
    // The text begins as a lone brace, so a size of 1 means no member yet and no comma. Adding
    // tests as 3 and then workers as 2 gives {"tests":3,"workers":2 with the brace still open.
    text_ += text_.size() == 1 ? "" : ",";
    text_ += json_string(name);
    text_ += ':';
    text_ += json;
    return *this;
  }
  // Closes a copy, so the object itself stays open and could take more members.
  std::string line() const { return text_ + "}\n"; }

 private:
  std::string text_ = "{";
};

Object test_event(std::string_view event, std::string_view name) {
  Object object;
  object.text("type", "test").text("event", event).text("name", name);
  return object;
}

std::string_view event_of(Verdict verdict) {
  switch (verdict) {
    case Verdict::passed:
      return "passed";
    case Verdict::failed:
      return "failed";
    case Verdict::ignored:
      // The ignored verdict leaves the switch for the return below it, which also gives the
      // function a value on every path.
      break;
  }
  return "ignored";
}

std::string text_array(std::span<const std::string> texts) {
  std::string array = "[";
  for (const std::string& text : texts) {
    // A size above 1 means that something follows the opening bracket. An empty span therefore
    // gives [] and two texts get exactly one comma.
    if (array.size() > 1) array += ',';
    array += json_string(text);
  }
  return array + "]";
}

std::string notes_array(std::span<const FailureNote> notes) {
  std::string text = "[";
  for (const FailureNote& note : notes) {
    if (text.size() > 1) text += ',';
    Object object;
    object.text("title", note.title).text("text", note.text);
    std::string line = object.line();
    // line() ends with a newline, which must go before the object is nested: left in, it would
    // split the event over two lines and break readers that take one object per line.
    line.pop_back();
    text += line;
  }
  return text + "]";
}

}  // namespace

void JsonReporter::run_started(const RunStart& start) {
  Object object;
  object.text("type", "run")
      .text("event", "started")
      .number("tests", start.tests)
      .number("filtered_out", start.filtered_out)
      .number("workers", start.workers);
  // Without properties the member is left out altogether, rather than written as an empty object.
  if (!properties_.empty()) {
    Object properties;
    for (const RunProperty& property : properties_) properties.text(property.name, property.value);
    std::string members = properties.line();
    members.pop_back();
    object.raw("properties", members);
  }
  write(Stream::out, object.line());
}

void JsonReporter::test_started(std::size_t selection_index, const TestEntry& entry) {
  // The map holds a view of the name, so the name's storage must last until the test ends or the
  // run is interrupted.
  running_.emplace(selection_index, entry.name);
  write(Stream::out, test_event("started", entry.name).line());
}

void JsonReporter::test_ended(std::size_t selection_index, const TestEntry& entry,
                              const TestResult& result) {
  // Taken out by index, not by name, so two tests of the same name would not be confused. An index
  // that was never added is no error.
  running_.erase(selection_index);
  report_uncaptured(result);
  Object object = test_event(event_of(result.verdict), entry.name);
  object.seconds("seconds", result.duration);
  // A failed test carries its output whatever the style says, a passed one only with show_output,
  // and an ignored one never.
  if (result.verdict == Verdict::failed) {
    object.text("message", result.failure_message);
    // File, line and column appear together or not at all.
    if (result.location) {
      object.text("file", result.location->file)
          .number("line", result.location->line)
          .number("column", result.location->column);
    }
    object.text("output", result.output).raw("notes", notes_array(result.notes));
  } else if (result.verdict == Verdict::passed && style_.show_output) {
    object.text("output", result.output);
  }
  if (!result.notices.empty()) object.raw("notices", text_array(result.notices));
  write(Stream::out, object.line());
}

void JsonReporter::test_running_long(const TestEntry& entry,
                                     std::chrono::milliseconds running_for) {
  // The milliseconds convert to fractional seconds by themselves: 1500 ms is passed on as 1.5.
  write(Stream::out, test_event("slow", entry.name).seconds("seconds", running_for).line());
}

void JsonReporter::test_notice(const TestEntry& entry, std::string_view text) {
  write(Stream::out, test_event("notice", entry.name).text("text", text).line());
}

void JsonReporter::run_finished(const RunSummary& summary) {
  Object object;
  object.text("type", "run")
      .text("event", "finished")
      .text("verdict", summary.passed() ? "passed" : "failed")
      .number("passed", summary.counts.passed)
      .number("failed", summary.counts.failed)
      .number("ignored", summary.counts.ignored)
      .number("measured", summary.counts.measured)
      .number("filtered_out", summary.counts.filtered_out)
      .seconds("seconds", summary.elapsed);
  if (!summary.stopped_by.empty()) object.text("stopped", summary.stopped_by);
  write(Stream::out, object.line());
}

void JsonReporter::run_interrupted(std::string_view cause) {
  std::string running = "[";
  // The map is ordered by index, so the names come in selection order, not in the order of
  // starting: if test 2 started before test 0, test 0 is still named first. With nothing running
  // the array is [].
  for (const auto& [selection_index, name] : running_) {
    if (running.size() > 1) running += ',';
    running += json_string(name);
  }
  running += ']';
  Object object;
  object.text("type", "run").text("event", "interrupted").text("signal", cause).raw("running", running);
  write(Stream::out, object.line());
}

void JsonReporter::tests_listed(std::span<const TestEntry* const> selected) {
  std::string text;
  for (const TestEntry* row : selected) {
    const TestEntry& entry = *row;
    Object object;
    object.text("type", "test")
        .text("name", entry.name)
        .text("kind", kind_name(entry.kind))
        .text("file", entry.source_path)
        .number("line", entry.start_line)
        .number("column", entry.start_col)
        .boolean("ignored", entry.ignore);
    text += object.line();
  }
  Object totals;
  // The totals line is written even for an empty selection, where it is the whole listing with 0
  // tests.
  totals.text("type", "list").number("tests", selected.size()).number("benchmarks", 0);
  write_listing(text + totals.line());
}

}  // namespace harness::internal
