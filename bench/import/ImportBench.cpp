// Import of a 20,000-key file of each format, in keys per second; PO beside
// the gettext tools' msgcat reading the same file when it is installed.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Tavrine/modules/import/importers/AndroidXmlFileImporter.h"
#include "Tavrine/modules/import/importers/CsvAndJsonFileImporter.h"
#include "Tavrine/modules/import/importers/PoFileImporter.h"
#include "Tavrine/modules/import/importers/ResourcesFileImporter.h"
#include "Tavrine/modules/import/importers/StringsFileImporter.h"
#include "Tavrine/modules/import/importers/XliffFileImporter.h"
#include "Tavrine/projects/LanguageProvider.h"

namespace tavrine {
namespace {

constexpr int kKeys = 20'000;

std::string key(int i) { return "screen." + std::to_string(i / 100) + ".label_" + std::to_string(i); }
std::string text(int i) { return "Hello %1$s, you have %d new messages & more (" + std::to_string(i) + ")"; }

std::string stringsFile() {
  std::string out;
  for (int i = 0; i < kKeys; ++i) out += "/* Comment " + std::to_string(i) + " */\n\"" + key(i) + "\" = \"" + text(i) + "\";\n";
  return out;
}

std::string androidFile() {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources>\n";
  for (int i = 0; i < kKeys; ++i) out += "  <string name=\"" + key(i) + "\">Don\\'t " + "Hello %1$s &amp; %2$d</string>\n";
  return out + "</resources>\n";
}

std::string poFile() {
  std::string out = "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
  for (int i = 0; i < kKeys; ++i) {
    out += "#. Note " + std::to_string(i) + "\n#: src/file.cpp:" + std::to_string(i) + "\nmsgctxt \"ctx" +
           std::to_string(i) + "\"\nmsgid \"" + key(i) + "\"\nmsgstr \"Hallo %s, du hast %d Nachrichten\"\n\n";
  }
  return out;
}

std::string xliffFile() {
  std::string out = "<?xml version=\"1.0\"?>\n<xliff version=\"1.2\"><file original=\"Main\" target-language=\"de\"><body>\n";
  for (int i = 0; i < kKeys; ++i) {
    out += "<trans-unit id=\"" + key(i) + "\"><source>Hello</source><target>Hallo " + std::to_string(i) +
           "</target><note>n</note></trans-unit>\n";
  }
  return out + "</body></file></xliff>\n";
}

std::string resxFile() {
  std::string out = "<?xml version=\"1.0\"?>\n<root><resheader name=\"version\"><value>2.0</value></resheader>\n";
  for (int i = 0; i < kKeys; ++i) {
    out += "<data name=\"" + key(i) + "\" xml:space=\"preserve\"><value>Hallo " + std::to_string(i) +
           "</value><comment>c</comment></data>\n";
  }
  return out + "</root>\n";
}

std::string csvFile() {
  std::string out = "key,value\n";
  for (int i = 0; i < kKeys; ++i) out += key(i) + ",\"Hallo, \"\"" + std::to_string(i) + "\"\"\"\n";
  return out;
}

std::string jsonFile() {
  std::string out = "{";
  for (int i = 0; i < kKeys; ++i) out += std::string(i ? "," : "") + "\"" + key(i) + "\":\"Hallo " + std::to_string(i) + "\"";
  return out + "}";
}

void runImport(benchmark::State& state, const FormatImporter& importer, ImportFileViewModel file) {
  const auto& languages = LanguageProviderImpl::shared().allKnownLanguages();
  file.selectedLanguage = languages.at("de");
  const ImportContext context{"project", "org", languages.at("en"), "user", {}};
  std::size_t keys = 0;
  for (auto _ : state) {
    const auto result = importer.importFiles({file}, context);
    keys = result.convertedKeys.size();
    benchmark::DoNotOptimize(keys);
  }
  if (keys != static_cast<std::size_t>(kKeys)) state.SkipWithError("not every key was imported");
  state.counters["keys_per_second"] =
      benchmark::Counter(static_cast<double>(keys) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

ImportFileViewModel fileOf(std::string contents, SupportedImportFile format) {
  ImportFileViewModel file;
  file.fileContents = std::move(contents);
  file.supportedImportFile = format;
  return file;
}

void BM_ImportStrings(benchmark::State& state) {
  runImport(state, StringsFileImporter(), fileOf(stringsFile(), SupportedImportFile::appleStrings));
}
void BM_ImportAndroid(benchmark::State& state) {
  runImport(state, AndroidXmlFileImporter(), fileOf(androidFile(), SupportedImportFile::androidXmlStrings));
}
void BM_ImportPo(benchmark::State& state) {
  runImport(state, PoFileImporter(), fileOf(poFile(), SupportedImportFile::poFile));
}
void BM_ImportXliff(benchmark::State& state) {
  auto file = fileOf(xliffFile(), SupportedImportFile::xliff);
  file.fileSpecs.fileVersion = SupportedFileVersion::version1_2;
  runImport(state, XliffFileImporter(), file);
}
void BM_ImportResx(benchmark::State& state) {
  auto file = fileOf(resxFile(), SupportedImportFile::resourcesFile);
  file.fileSpecs.fileVersion = SupportedFileVersion::version2_0;
  runImport(state, ResourcesFileImporter(), file);
}
void BM_ImportCsv(benchmark::State& state) {
  auto file = fileOf(csvFile(), SupportedImportFile::csv);
  file.fileSpecs.headerRowOption = HeaderRowOption::canHaveHeaderRow(1);
  runImport(state, CsvAndJsonFileImporter(), file);
}
void BM_ImportJson(benchmark::State& state) {
  runImport(state, CsvAndJsonFileImporter(), fileOf(jsonFile(), SupportedImportFile::json));
}

// The same PO file read by msgcat, process start included; skipped without it.
void BM_MsgcatPo(benchmark::State& state) {
  if (std::system("command -v msgcat >/dev/null 2>&1") != 0) {
    state.SkipWithError("msgcat is not installed");
    return;
  }
  const auto path = std::filesystem::temp_directory_path() / "tavrine_import_bench.po";
  std::ofstream(path) << poFile();
  const std::string command = "msgcat -o /dev/null " + path.string();
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("msgcat failed");
      break;
    }
  }
  std::filesystem::remove(path);
  state.counters["keys_per_second"] = benchmark::Counter(
      static_cast<double>(kKeys) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ImportStrings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportAndroid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MsgcatPo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportXliff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportResx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportJson)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavrine

BENCHMARK_MAIN();
