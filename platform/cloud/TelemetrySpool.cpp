/*
 * Turns crash reports and analytics events into length-prefixed protobuf records with nanopb,
 * appends them to a size-limited file, and reads such files back. The encode functions return the
 * bytes of one record, which SpoolFile::append then writes. An encoding failure shows up as an
 * empty string, which append refuses. Texts and lists pass through nanopb callbacks that hold
 * plain pointers to the caller's data, so that data has to outlive the encode or decode call. The
 * length prefix is what lets the readers find where one record ends and the next begins.
 */
#include "platform/cloud/TelemetrySpool.h"

#include <fcntl.h>
#include <pb_decode.h>
#include <pb_encode.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/cloud/telemetry.pb.h"
#include "platform/fs/Folders.h"

namespace platform::cloud {

namespace stdfs = std::filesystem;
using Clock = std::chrono::system_clock;

namespace {

// Drops anything finer than a millisecond, so a time read back can differ slightly from the one
// passed in.
std::int64_t toMs(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}
Clock::time_point fromMs(std::int64_t ms) { return Clock::time_point(std::chrono::milliseconds(ms)); }

// --- encoding ---

bool encodeText(pb_ostream_t* stream, const pb_field_t* field, void* const* arg) {
  // nanopb leaves the whole field to a callback, so the tag has to be written here before the
  // length and the bytes.
  const auto* text = static_cast<const std::string*>(*arg);
  return pb_encode_tag_for_field(stream, field) &&
         pb_encode_string(stream, reinterpret_cast<const pb_byte_t*>(text->data()), text->size());
}

// Stores the address of `text` and copies nothing, so the string must live until encoding ends; a
// temporary would leave a dangling pointer. The const_cast only fits the untyped `arg`, as
// encodeText does not write through it.
pb_callback_t textField(const std::string& text) {
  pb_callback_t cb{};
  cb.funcs.encode = &encodeText;
  cb.arg = const_cast<std::string*>(&text);
  return cb;
}

bool encodeUserInfo(pb_ostream_t* stream, const pb_field_t* field, void* const* arg) {
  const auto* entries = static_cast<const std::vector<std::pair<std::string, std::string>>*>(*arg);
  // A repeated field: each pair is written as a tag and a submessage of its own. An empty list
  // writes nothing.
  for (const auto& [key, value] : *entries) {
    tavrine_telemetry_UserInfoEntry entry = tavrine_telemetry_UserInfoEntry_init_zero;
    entry.key = textField(key);
    entry.value = textField(value);
    // pb_encode_submessage runs the callbacks of `entry` once to measure and again to write, so
    // they have to produce the same bytes both times.
    if (!pb_encode_tag_for_field(stream, field) ||
        !pb_encode_submessage(stream, tavrine_telemetry_UserInfoEntry_fields, &entry)) {
      return false;
    }
  }
  return true;
}

bool encodeParameters(pb_ostream_t* stream, const pb_field_t* field, void* const* arg) {
  const auto* parameters = static_cast<const AnalyticsParameters*>(*arg);
  for (const auto& [key, value] : *parameters) {
    tavrine_telemetry_EventParameter p = tavrine_telemetry_EventParameter_init_zero;
    p.key = textField(key);
    // nanopb writes an optional field only if its has_ flag is set, so each value below is set
    // together with its flag. The text is a callback field and needs none.
    p.has_kind = true;
    if (auto* i = std::get_if<std::int64_t>(&value)) {
      p.kind = tavrine_telemetry_EventParameter_Kind_INTEGER;
      p.has_integer_value = true;
      p.integer_value = *i;
    } else if (auto* d = std::get_if<double>(&value)) {
      p.kind = tavrine_telemetry_EventParameter_Kind_REAL;
      p.has_real_value = true;
      p.real_value = *d;
    } else if (auto* s = std::get_if<std::string>(&value)) {
      p.kind = tavrine_telemetry_EventParameter_Kind_TEXT;
      p.text_value = textField(*s);
    } else {
      // The three tests above leave Boolean as the last alternative; std::get would throw for a
      // different one.
      p.kind = tavrine_telemetry_EventParameter_Kind_BOOLEAN;
      p.has_boolean_value = true;
      p.boolean_value = std::get<bool>(value);
    }
    if (!pb_encode_tag_for_field(stream, field) ||
        !pb_encode_submessage(stream, tavrine_telemetry_EventParameter_fields, &p)) {
      return false;
    }
  }
  return true;
}

bool appendToString(pb_ostream_t* stream, const pb_byte_t* data, size_t count) {
  // `state` is the string given to the stream in encodeDelimited. nanopb delivers the message in
  // several pieces, so each one is appended.
  static_cast<std::string*>(stream->state)->append(reinterpret_cast<const char*>(data), count);
  return true;
}

std::string encodeDelimited(const pb_msgdesc_t* fields, const void* message) {
  std::string out;
  // SIZE_MAX removes the size limit, since the string grows as needed.
  pb_ostream_t stream{&appendToString, &out, SIZE_MAX, 0, nullptr};
  // The delimited form needs the length first, so nanopb measures the message in one pass and
  // writes it in a second. The encode callbacks must therefore not use up or change their data.
  if (!pb_encode_ex(&stream, fields, message, PB_ENCODE_DELIMITED)) return {};
  return out;
}

// --- decoding ---

bool decodeText(pb_istream_t* stream, const pb_field_t*, void** arg) {
  auto* text = static_cast<std::string*>(*arg);
  // nanopb limits the stream to this field, so the bytes left are the length of the text. A field
  // that occurs twice keeps its last text.
  text->resize(stream->bytes_left);
  return pb_read(stream, reinterpret_cast<pb_byte_t*>(text->data()), text->size());
}

pb_callback_t textSink(std::string& text) {
  pb_callback_t cb{};
  cb.funcs.decode = &decodeText;
  cb.arg = &text;
  return cb;
}

bool decodeUserInfo(pb_istream_t* stream, const pb_field_t*, void** arg) {
  // Called once per entry of the repeated field. Entries are appended, so their order and repeated
  // keys are kept.
  auto* entries = static_cast<std::vector<std::pair<std::string, std::string>>*>(*arg);
  std::string key, value;
  tavrine_telemetry_UserInfoEntry entry = tavrine_telemetry_UserInfoEntry_init_zero;
  entry.key = textSink(key);
  entry.value = textSink(value);
  if (!pb_decode(stream, tavrine_telemetry_UserInfoEntry_fields, &entry)) return false;
  entries->emplace_back(std::move(key), std::move(value));
  return true;
}

bool decodeParameter(pb_istream_t* stream, const pb_field_t*, void** arg) {
  auto* parameters = static_cast<AnalyticsParameters*>(*arg);
  std::string key, text;
  tavrine_telemetry_EventParameter p = tavrine_telemetry_EventParameter_init_zero;
  p.key = textSink(key);
  p.text_value = textSink(text);
  if (!pb_decode(stream, tavrine_telemetry_EventParameter_fields, &p)) return false;
  // `kind` tells which value field was filled, so an integer 1, a real 1.0 and true come back as
  // different types. A kind without a case here adds no parameter.
  switch (p.kind) {
    case tavrine_telemetry_EventParameter_Kind_INTEGER: (*parameters)[key] = p.integer_value; break;
    case tavrine_telemetry_EventParameter_Kind_REAL: (*parameters)[key] = p.real_value; break;
    case tavrine_telemetry_EventParameter_Kind_TEXT: (*parameters)[key] = text; break;
    case tavrine_telemetry_EventParameter_Kind_BOOLEAN: (*parameters)[key] = p.boolean_value; break;
  }
  return true;
}

std::string readWhole(const stdfs::path& path) {
  // A file that cannot be opened gives an empty string, and the readers then return an empty list.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

SpoolFile::SpoolFile(stdfs::path path, std::uint64_t limit) : path_(std::move(path)), limit_(limit) {}

bool SpoolFile::append(const std::string& record) {
  // Stops a record that failed to encode before the folder or the file is touched.
  if (record.empty()) return false;
  // Held over the size check, the renaming and the whole write, so records from several threads
  // sharing this object do not mix.
  MutexLock lock(mutex_);
  std::error_code ec;
  if (fs::ensurePrivateDir(path_.parent_path()) != 0) return false;
  auto size = stdfs::file_size(path_, ec);
  // With a limit of 100 bytes, a file of 90 and a record of 20, 110 is over the limit, so the file
  // is moved aside first. A total of exactly 100 still fits. If the size cannot be read, as when
  // no file exists yet, nothing is moved; an empty file is not moved either, so a record larger
  // than the limit still gets written.
  if (!ec && size + record.size() > limit_ && size > 0) {
    auto old = path_;
    old += ".1";
    // Renaming replaces an earlier ".1" file, so at most one older generation is kept. The open
    // below then creates a new file.
    stdfs::rename(path_, old, ec);
  }
  int fd = fs::openPrivateFile(path_, O_WRONLY | O_CREAT | O_APPEND);
  if (fd < 0) return false;
  const char* data = record.data();
  size_t left = record.size();
  bool ok = true;
  while (left > 0) {
    // write may take only part of the data, so the loop goes on from the first byte not yet
    // written. A signal that interrupts the call is no failure, and the same bytes are tried
    // again.
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  ::close(fd);
  return ok;
}

std::string encodeCrashLine(const std::string& line, Clock::time_point time) {
  tavrine_telemetry_CrashRecord record = tavrine_telemetry_CrashRecord_init_zero;
  record.has_time_ms = true;
  record.time_ms = toMs(time);
  record.log_line = textField(line);
  return encodeDelimited(tavrine_telemetry_CrashRecord_fields, &record);
}

std::string encodeCrashError(const NonFatalError& error, Clock::time_point time) {
  tavrine_telemetry_CrashRecord record = tavrine_telemetry_CrashRecord_init_zero;
  record.has_time_ms = true;
  record.time_ms = toMs(time);
  // The submessage has its own flag, and the reader relies on it to tell an error record from a
  // log line.
  record.has_error = true;
  record.error.domain = textField(error.domain);
  record.error.has_code = true;
  record.error.code = error.code;
  record.error.description = textField(error.description);
  record.error.user_info.funcs.encode = &encodeUserInfo;
  record.error.user_info.arg = const_cast<std::vector<std::pair<std::string, std::string>>*>(&error.userInfo);
  return encodeDelimited(tavrine_telemetry_CrashRecord_fields, &record);
}

std::string encodeEvent(const std::string& name, const std::optional<AnalyticsParameters>& parameters,
                        Clock::time_point time) {
  tavrine_telemetry_AnalyticsRecord record = tavrine_telemetry_AnalyticsRecord_init_zero;
  record.has_time_ms = true;
  record.time_ms = toMs(time);
  record.name = textField(name);
  // `has_parameters` is a field of the message, and `has_has_parameters` is nanopb's presence flag
  // for it. A repeated field cannot show whether it was absent or empty, so this field records
  // whether the event came with no parameters at all or with an empty set.
  record.has_has_parameters = true;
  record.has_parameters = parameters.has_value();
  if (parameters) {
    record.parameters.funcs.encode = &encodeParameters;
    // Points into the caller's optional, which outlives the encoding because that ends before this
    // function returns.
    record.parameters.arg = const_cast<AnalyticsParameters*>(&*parameters);
  }
  return encodeDelimited(tavrine_telemetry_AnalyticsRecord_fields, &record);
}

std::vector<SpooledCrashRecord> readCrashSpool(const stdfs::path& path) {
  std::string bytes = readWhole(path);
  auto stream = pb_istream_from_buffer(reinterpret_cast<const pb_byte_t*>(bytes.data()), bytes.size());
  std::vector<SpooledCrashRecord> out;
  // The sinks below point at variables made anew in each round, so nothing from one record leaks
  // into the next.
  while (stream.bytes_left > 0) {
    std::string line;
    NonFatalError error;
    tavrine_telemetry_CrashRecord record = tavrine_telemetry_CrashRecord_init_zero;
    record.log_line = textSink(line);
    // Replaces the plain text sink with one that also notes that the field occurred. An empty log
    // line would otherwise look the same as a record without one.
    record.log_line.funcs.decode = [](pb_istream_t* s, const pb_field_t* f, void** arg) {
      auto* target = static_cast<std::pair<std::string*, bool*>*>(*arg);
      *target->second = true;
      // decodeText expects a pointer to the string's address, so the address is unpacked from the
      // pair into a local first.
      void* inner = target->first;
      return decodeText(s, f, &inner);
    };
    bool hasLine = false;
    std::pair<std::string*, bool*> lineTarget{&line, &hasLine};
    record.log_line.arg = &lineTarget;
    record.error.domain = textSink(error.domain);
    record.error.description = textSink(error.description);
    record.error.user_info.funcs.decode = &decodeUserInfo;
    record.error.user_info.arg = &error.userInfo;
    // Reads the length prefix and then just that many bytes. The first record that does not decode
    // ends the loop, and the records before it are still returned.
    if (!pb_decode_ex(&stream, tavrine_telemetry_CrashRecord_fields, &record, PB_DECODE_DELIMITED)) break;
    SpooledCrashRecord spooled{fromMs(record.time_ms), std::nullopt, std::nullopt};
    if (hasLine) spooled.logLine = std::move(line);
    if (record.has_error) {
      // The code is a plain field of the message, so it is copied by hand; the callbacks have
      // already filled the other members of `error`.
      error.code = record.error.code;
      spooled.error = std::move(error);
    }
    out.push_back(std::move(spooled));
  }
  return out;
}

std::vector<SpooledEvent> readAnalyticsSpool(const stdfs::path& path) {
  std::string bytes = readWhole(path);
  auto stream = pb_istream_from_buffer(reinterpret_cast<const pb_byte_t*>(bytes.data()), bytes.size());
  std::vector<SpooledEvent> out;
  while (stream.bytes_left > 0) {
    std::string name;
    AnalyticsParameters parameters;
    tavrine_telemetry_AnalyticsRecord record = tavrine_telemetry_AnalyticsRecord_init_zero;
    record.name = textSink(name);
    record.parameters.funcs.decode = &decodeParameter;
    // Collects the parameters whether or not the record says it has any; the flag is known only
    // after decoding.
    record.parameters.arg = &parameters;
    if (!pb_decode_ex(&stream, tavrine_telemetry_AnalyticsRecord_fields, &record, PB_DECODE_DELIMITED)) break;
    SpooledEvent event{fromMs(record.time_ms), std::move(name), std::nullopt};
    // An event sent with an empty set gets an empty set back here, while one sent without
    // parameters keeps nullopt.
    if (record.has_parameters) event.parameters = std::move(parameters);
    out.push_back(std::move(event));
  }
  return out;
}

}  // namespace platform::cloud
