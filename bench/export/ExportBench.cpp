// Export of 20,000 keys in 27 languages to each format, as generated files
// and as a zip archive in a folder: files and megabytes per second. Beside
// them, translate-toolkit's converters (po2csv, po2json, po2xliff, po2resx,
// po2prop) turning the same keys' PO files into their formats, process
// start included; each is skipped when not installed.

#include <benchmark/benchmark.h>
#include "bench/Smoke.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Tavrine/export/exporter/MasterFileExporter.h"
#include "Tavrine/projects/LanguageProvider.h"

namespace tavrine {
namespace {

// The fixture and the peers' PO files both loop to this count, so the rates of the two sides rest
// on the same number of keys. With one plural key in twenty, the fixture holds 1,000 plural and
// 19,000 singular ones.
constexpr int kKeys = 20'000;
// The order matters: the first entry becomes the project's base language, the other 26 its
// additional ones. Each id must be in the provider's table and also names the peers' PO and
// template files.
const char* const kLocales[] = {"en", "de", "fr", "es", "it", "pt_BR", "ru", "ja", "zh_Hans", "ko", "ar", "pl", "nl", "sv",
                                "tr", "cs", "uk", "he", "hi", "th", "vi", "id", "da", "fi", "nb", "el", "hu"};

// Puts a hundred keys on each screen: 1234 gives "screen.12.label_1234".
std::string keyName(int i) { return "screen." + std::to_string(i / 100) + ".label_" + std::to_string(i); }

KnownLanguage languageOf(const std::string& localeId) {
  return LanguageProviderImpl::shared().allKnownLanguages().at(localeId);
}

// Holds the project, its languages and the full key list that exporterFor hands to each exporter.
// The constructor fills the languages first, because the keys' values are made by walking that
// list.
struct Fixture {
  ProjectViewModel project;
  std::vector<KnownLanguage> languages;
  std::vector<TranslationKeyViewModel> keys;
  Fixture() {
    for (const char* l : kLocales) languages.push_back(languageOf(l));
    project.id = "bench";
    project.name = "Game";
    project.baseLanguage = languages.front();
    project.additionalLanguages.assign(languages.begin() + 1, languages.end());
    keys.reserve(kKeys);
    for (int i = 0; i < kKeys; ++i) {
      TranslationKeyViewModel key;
      key.id = keyName(i);
      key.key = AttributedText(key.id);
      key.isPlural = i % 20 == 0;  // one key in twenty is plural
      if (i % 10 == 1) key.description = AttributedText("Shown on screen " + std::to_string(i / 100));
      for (const auto& language : languages) {
        // A plural key gets one value per form its language has, so the number of values differs
        // by language; other keys get just one.
        const auto forms = key.isPlural ? pluralForms(language.baseLanguage)
                                        : std::vector<PluralForm>{singularForm(language.baseLanguage)};
        for (const auto form : forms) {
          TranslationValueViewModel value;
          value.localeId = language.localeId;
          value.language = language;
          value.pluralForm = form;
          value.isBaseValue = language == project.baseLanguage;
          // The number keeps the texts of different keys distinct. The singular text also carries
          // an ampersand and quotes, characters that formats such as XML or JSON have to escape.
          value.phrase = AttributedText(key.isPlural ? "[%d] new messages (" + std::to_string(i) + ")"
                                                     : "Hello [%1$s], you have [%2$d] new messages & \"more\" (" +
                                                           std::to_string(i) + ")");
          // std::move only casts here; the value is moved inside emplace, after id() has been
          // called on the complete value.
          key.translationValues.emplace(value.id(), std::move(value));
        }
      }
      keys.push_back(std::move(key));
    }
  }
};

// The static local is built on the first call and shared read-only by the format benchmarks. They
// reach it before their timed loop, so building it is not counted.
const Fixture& fixture() {
  static const Fixture f;
  return f;
}

MasterFileExporterImpl exporterFor(SupportedExportFile format) {
  const auto& f = fixture();
  MasterFileExporterImpl exporter;
  exporter.configure(f.project, f.keys, f.languages, format, defaultExportOptions(format), {});
  return exporter;
}

// A file must hold one of the two: binary content is counted if present, else the text.
std::size_t bytesOf(const std::vector<SerializedExportFile>& files) {
  std::size_t bytes = 0;
  for (const auto& file : files) bytes += file.dataContent ? file.dataContent->size() : file.serializedContent->size();
  return bytes;
}

// Takes the files and bytes of one iteration and scales them by the iteration count; kIsRate then
// divides by the measured time. With 27 files, 3 iterations and 1.5 seconds, files_per_second is
// 81 / 1.5 = 54. A megabyte is 1,000,000 bytes.
void report(benchmark::State& state, double files, double bytes) {
  const double runs = static_cast<double>(state.iterations());
  state.counters["files_per_second"] = benchmark::Counter(files * runs, benchmark::Counter::kIsRate);
  state.counters["MB_per_second"] = benchmark::Counter(bytes * runs / 1e6, benchmark::Counter::kIsRate);
  state.counters["files"] = files;
  state.counters["MB"] = bytes / 1e6;
}

void BM_Generate(benchmark::State& state, SupportedExportFile format) {
  const auto exporter = exporterFor(format);
  std::size_t files = 0, bytes = 0;
  for (auto _ : state) {
    const auto generated = exporter.generateExportFiles(nullptr);
    files = generated.size();
    bytes = bytesOf(generated);
  }
  report(state, static_cast<double>(files), static_cast<double>(bytes));
}

// Generation, deflate and the archive written into a folder.
void BM_Zip(benchmark::State& state, SupportedExportFile format) {
  const auto exporter = exporterFor(format);
  const auto folder = std::filesystem::temp_directory_path() / "tavrine_export_bench";
  // One generation outside the timing gives the uncompressed size, which the MB rate is based on;
  // the compressed size goes to archive_MB.
  const auto input = bytesOf(exporter.generateExportFiles(nullptr));
  std::size_t files = 0;
  for (auto _ : state) files = static_cast<std::size_t>(exporter.exportZipArchivedTextFiles(folder, nullptr).result.numberOfFilesWithoutIssues);
  // The size has to be read before the folder is removed, and file_size throws if no archive lies
  // there under this name.
  state.counters["archive_MB"] = static_cast<double>(std::filesystem::file_size(folder / "tavrine.zip")) / 1e6;
  std::filesystem::remove_all(folder);
  report(state, static_cast<double>(files), static_cast<double>(input));
}

// The peers' input: one PO file per language with the same keys and texts,
// located by key so the template converters find them, plus their templates.
struct PeerInput {
  std::filesystem::path root = std::filesystem::temp_directory_path() / "tavrine_export_bench_peers";
  PeerInput() {
    // Clears what an interrupted run may have left, since the destructor removes the folder only
    // at a normal exit.
    std::filesystem::remove_all(root);
    for (const char* set : {"po", "po_json", "tmpl_json", "tmpl_resx", "tmpl_properties"}) std::filesystem::create_directories(root / set);
    std::string json = "{\n", resx = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n", properties;
    for (int i = 0; i < kKeys; ++i) {
      json += "  \"" + keyName(i) + "\": \"Hello\"" + (i + 1 < kKeys ? ",\n" : "\n");
      resx += "  <data name=\"" + keyName(i) + "\" xml:space=\"preserve\"><value>Hello</value></data>\n";
      properties += keyName(i) + "=Hello\n";
    }
    json += "}\n";
    resx += "</root>\n";
    for (const char* locale : kLocales) {
      // The po_json set differs only in the location comment, which starts with a dot: "#:
      // .screen.0.label_5" instead of "#: screen.0.label_5".
      for (const bool forJson : {false, true}) {
        std::string po = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"Language: " +
                         std::string(locale) + "\\n\"\n\n";
        for (int i = 0; i < kKeys; ++i) {
          po += std::string("#: ") + (forJson ? "." : "") + keyName(i) + "\nmsgctxt \"" + keyName(i) + "\"\nmsgid \"" +
                keyName(i) + "\"\nmsgstr \"Hello %1$s, you have %2$d new messages & \\\"more\\\" (" + std::to_string(i) +
                ")\"\n\n";
        }
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a converter reads it.
        std::ofstream(root / (forJson ? "po_json" : "po") / (std::string(locale) + ".po")) << po;
      }
      // The templates have the same content for each language but are written under its name, so
      // that a folder run can pair each PO file with one.
      std::ofstream(root / "tmpl_json" / (std::string(locale) + ".json")) << json;
      std::ofstream(root / "tmpl_resx" / (std::string(locale) + ".resx")) << resx;
      std::ofstream(root / "tmpl_properties" / (std::string(locale) + ".properties")) << properties;
    }
  }
  ~PeerInput() { std::filesystem::remove_all(root); }
};

const PeerInput& peerInput() {
  static const PeerInput input;
  return input;
}

void BM_Peer(benchmark::State& state, const char* converter, const char* input, const char* templates) {
  // Checked before peerInput(), so the PO files are not written when no converter is installed.
  if (std::system(("command -v " + std::string(converter) + " >/dev/null 2>&1").c_str()) != 0) {
    state.SkipWithError("not installed");
    return;
  }
  const auto& peers = peerInput();
  const auto out = peers.root / (std::string("out_") + converter);
  std::string command = std::string(converter) + " --progress=none -i " + (peers.root / input).string() + " -o " + out.string();
  if (templates) command += " -t " + (peers.root / templates).string();
  command += " >/dev/null 2>&1";
  for (auto _ : state) {
    // Each run starts without the output of the one before. The removal lies inside the loop and
    // so counts towards the time.
    std::filesystem::remove_all(out);
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the converter failed");
      return;
    }
  }
  // Measured on the output of the last run, which is still there because only the start of a run
  // removes it.
  std::size_t files = 0, bytes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(out)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    bytes += entry.file_size();
  }
  report(state, static_cast<double>(files), static_cast<double>(bytes));
}

#define FORMAT_BENCH(name, format)                                                                                 \
  BENCHMARK_CAPTURE(BM_Generate, name, SupportedExportFile::format)->Unit(benchmark::kMillisecond)->Iterations(bench::times(1))->Repetitions(bench::times(3)); \
  BENCHMARK_CAPTURE(BM_Zip, name, SupportedExportFile::format)->Unit(benchmark::kMillisecond)->Iterations(bench::times(1))->Repetitions(bench::times(3))

FORMAT_BENCH(strings, appleStrings);
FORMAT_BENCH(stringCatalog, xcodeStringCatalog);
FORMAT_BENCH(json, json);
FORMAT_BENCH(csv, csv);
FORMAT_BENCH(po, unrealEnginePo);
FORMAT_BENCH(android, androidXml);
FORMAT_BENCH(resw, visualStudioResources);
FORMAT_BENCH(xliff, unityXliff);

// Wall time is used because the converter runs in a child process, whose work the benchmark's own
// CPU time does not include.
#define PEER_BENCH(converter, input, templates) \
  BENCHMARK_CAPTURE(BM_Peer, converter, #converter, input, templates)->Unit(benchmark::kMillisecond)->Iterations(bench::times(1))->Repetitions(bench::times(3))->UseRealTime()

PEER_BENCH(po2csv, "po", nullptr);
PEER_BENCH(po2json, "po_json", "tmpl_json");
PEER_BENCH(po2xliff, "po", nullptr);
PEER_BENCH(po2resx, "po", "tmpl_resx");
PEER_BENCH(po2prop, "po", "tmpl_properties");

}  // namespace
}  // namespace tavrine

BENCHMARK_MAIN();
