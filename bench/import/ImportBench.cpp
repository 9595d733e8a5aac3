// Import of a 20,000-key file of each format, in keys per second, beside the
// same file read by msgcat and msgfmt (PO, .strings) and by the translate-toolkit converters where
// they read the format (each skipped when not installed). The peers run as
// processes, so their figures include the start of the process; BM_PeerStart
// gives that cost on a one-key file.

#include <benchmark/benchmark.h>
#include "bench/Smoke.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fstream>
#include <string>
#include <vector>

#include <zip.h>

#include "Tavrine/import/importers/AndroidXmlFileImporter.h"
#include "Tavrine/import/importers/CsvAndJsonFileImporter.h"
#include "Tavrine/import/importers/PoFileImporter.h"
#include "Tavrine/import/importers/ResourcesFileImporter.h"
#include "Tavrine/import/importers/StringCatalogImporter.h"
#include "Tavrine/import/importers/StringsDictFileImporter.h"
#include "Tavrine/import/importers/StringsFileImporter.h"
#include "Tavrine/import/importers/XliffFileImporter.h"
#include "Tavrine/projects/LanguageProvider.h"

namespace tavrine {
namespace {

// runImport compares the number of imported keys with this, so each generator that feeds it has to
// yield exactly this many.
constexpr int kKeys = 20'000;

// Key 1234 becomes "screen.12.label_1234", a hundred keys to a screen. Neither this nor text()
// holds a quote or a backslash, so stringsFile can put both between quotes without escaping.
std::string key(int i) { return "screen." + std::to_string(i / 100) + ".label_" + std::to_string(i); }
std::string text(int i) { return "Hello %1$s, you have %d new messages & more (" + std::to_string(i) + ")"; }

std::string stringsFile() {
  std::string out;
  for (int i = 0; i < kKeys; ++i) out += "/* Comment " + std::to_string(i) + " */\n\"" + key(i) + "\" = \"" + text(i) + "\";\n";
  return out;
}

std::string androidFile() {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources>\n";
  // In the file this reads Don\'t with one backslash, Android's escape for an apostrophe, and the
  // ampersand is an XML entity, so each entry holds two kinds of escapes.
  for (int i = 0; i < kKeys; ++i) out += "  <string name=\"" + key(i) + "\">Don\\'t " + "Hello %1$s &amp; %2$d</string>\n";
  return out + "</resources>\n";
}

std::string poFile() {
  // The entry with the empty msgid is the PO header and not a key, so it does not count towards
  // kKeys.
  std::string out = "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
  for (int i = 0; i < kKeys; ++i) {
    out += "#. Note " + std::to_string(i) + "\n#: src/file.cpp:" + std::to_string(i) + "\nmsgctxt \"ctx" +
           std::to_string(i) + "\"\nmsgid \"" + key(i) + "\"\nmsgstr \"Hallo %s, du hast %d Nachrichten\"\n\n";
  }
  return out;
}

// The count is a parameter so that BM_Xliff2po2000 can ask for a tenth. The version 1.2 written
// here has to agree with the fileVersion that BM_ImportXliff sets.
std::string xliffFile(int count = kKeys) {
  std::string out = "<?xml version=\"1.0\"?>\n<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">"
                    "<file original=\"Main\" source-language=\"en\" target-language=\"de\" datatype=\"plaintext\"><body>\n";
  for (int i = 0; i < count; ++i) {
    out += "<trans-unit id=\"" + key(i) + "\"><source>Hello</source><target>Hallo " + std::to_string(i) +
           "</target><note>n</note></trans-unit>\n";
  }
  return out + "</body></file></xliff>\n";
}

// The resheader belongs to the format and is not a key; its version 2.0 goes with the fileVersion
// that BM_ImportResx sets.
std::string resxFile() {
  std::string out = "<?xml version=\"1.0\"?>\n<root><resheader name=\"version\"><value>2.0</value></resheader>\n";
  for (int i = 0; i < kKeys; ++i) {
    out += "<data name=\"" + key(i) + "\" xml:space=\"preserve\"><value>Hallo " + std::to_string(i) +
           "</value><comment>c</comment></data>\n";
  }
  return out + "</root>\n";
}

// Key, value and a third column: csv2po reads the columns as location,
// source and target, our importer the first two.
std::string csvFile() {
  std::string out = "location,source,target\n";
  // The value holds a comma and doubled quotes inside a quoted field: entry 5 is "Hallo, ""5"""
  // and reads as Hallo, "5".
  for (int i = 0; i < kKeys; ++i) out += key(i) + ",\"Hallo, \"\"" + std::to_string(i) + "\"\"\",Hallo\n";
  return out;
}

std::string xliff2File() {
  std::string out = "<?xml version=\"1.0\"?>\n<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.0\" "
                    "srcLang=\"en\" trgLang=\"de\"><file id=\"f\">\n";
  for (int i = 0; i < kKeys; ++i) {
    out += "<unit id=\"" + key(i) + "\"><segment><source>Hello</source><target>Hallo " + std::to_string(i) +
           "</target></segment></unit>\n";
  }
  return out + "</file></xliff>\n";
}

std::string stringsDictFile() {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n";
  for (int i = 0; i < kKeys; ++i) {
    // The format key %#@n@ points to the variable n, whose dictionary holds the one and other
    // forms. The two forms make up a single key, so 20,000 entries still give 20,000 keys.
    out += "<key>" + key(i) +
           "</key><dict><key>NSStringLocalizedFormatKey</key><string>%#@n@</string><key>n</key><dict>"
           "<key>NSStringFormatSpecTypeKey</key><string>NSStringPluralRuleType</string>"
           "<key>NSStringFormatValueTypeKey</key><string>ld</string>"
           "<key>one</key><string>%ld Datei</string><key>other</key><string>%ld Dateien</string></dict></dict>\n";
  }
  return out + "</dict>\n</plist>\n";
}

// The English side of an entry is a plain text while the German side has plural variations, so
// each key brings both shapes.
std::string stringCatalogFile() {
  std::string out = "{\"sourceLanguage\":\"en\",\"version\":\"1.0\",\"strings\":{";
  for (int i = 0; i < kKeys; ++i) {
    // The std::string around the first operand is needed because two string literals cannot be
    // added. The first entry, with i = 0, gets no comma in front.
    out += std::string(i ? "," : "") + "\"" + key(i) +
           "\":{\"localizations\":{\"en\":{\"stringUnit\":{\"state\":\"translated\",\"value\":\"Hello %@\"}},"
           "\"de\":{\"variations\":{\"plural\":{\"one\":{\"stringUnit\":{\"state\":\"translated\",\"value\":"
           "\"%lld Datei\"}},\"other\":{\"stringUnit\":{\"state\":\"translated\",\"value\":\"%lld Dateien\"}}}}}}}";
  }
  return out + "}}";
}

// As import_store_bench writes it: a comment and one German text per entry,
// none in the source language, so every key keeps its entry to write back.
std::string commentedStringCatalogFile() {
  std::string out = "{\n  \"sourceLanguage\" : \"en\",\n  \"strings\" : {\n";
  for (int i = 0; i < kKeys; ++i) {
    out += std::string(i ? ",\n" : "") + "    \"" + key(i) + "\" : {\n      \"comment\" : \"Note " + std::to_string(i) +
           "\",\n      \"localizations\" : {\n        \"de\" : {\n          \"stringUnit\" : {\n"
           "            \"state\" : \"translated\",\n            \"value\" : \"Hallo %@, du hast %lld Nachrichten (" +
           std::to_string(i) + ")\"\n          }\n        }\n      }\n    }";
  }
  return out + "\n  },\n  \"version\" : \"1.0\"\n}\n";
}

// A workbook of one sheet: the key in column A, the value in column B, both shared strings.
std::string xlsxFile() {
  std::string shared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/"
                       "spreadsheetml/2006/main\">";
  std::string sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
                      "spreadsheetml/2006/main\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                      "<c r=\"B1\" t=\"s\"><v>1</v></c></row>";
  shared += "<si><t>key</t></si><si><t>value</t></si>";
  for (int i = 0; i < kKeys; ++i) {
    // Cells hold no text but an index into the shared strings, so both parts must be written in
    // step. Entries 0 and 1 are the header; key i then sits at 2i + 2 and its value at 2i + 3, in
    // row i + 2. Key 5 is thus in row 7, with the indices 12 and 13.
    const auto row = std::to_string(i + 2);
    shared += "<si><t>" + key(i) + "</t></si><si><t>Hallo " + std::to_string(i) + "</t></si>";
    sheet += "<row r=\"" + row + "\"><c r=\"A" + row + "\" t=\"s\"><v>" + std::to_string(2 * i + 2) + "</v></c><c r=\"B" +
             row + "\" t=\"s\"><v>" + std::to_string(2 * i + 3) + "</v></c></row>";
  }
  shared += "</sst>";
  sheet += "</sheetData></worksheet>";
  // The workbook names its sheet by rId1, and the relationships part resolves that id to
  // worksheets/sheet1.xml, relative to xl/. Id and path therefore have to agree across these
  // parts.
  const std::vector<std::pair<std::string, std::string>> parts = {
      {"[Content_Types].xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
       "content-types\"/>"},
      {"xl/workbook.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
       "2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
       "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
       "2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
       "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {"xl/sharedStrings.xml", shared},
      {"xl/worksheets/sheet1.xml", sheet},
  };
  zip_error_t error;
  zip_error_init(&error);
  // With no data and length 0 this is an empty buffer in memory, which libzip fills as it writes,
  // so no file on disk is needed.
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  // zip_close gives up the archive's reference to the source. The extra one taken here keeps the
  // buffer alive, so the finished bytes can be read back afterwards.
  zip_source_keep(buffer);
  for (const auto& [name, text] : parts) {
    // The 0 tells libzip not to free the data. It keeps the pointer without copying and reads from
    // it in zip_close, so the text must stay in place until then; the loop binds by reference and
    // so points into parts, not into a copy.
    zip_source_t* part = zip_source_buffer(archive, text.data(), text.size(), 0);
    zip_file_add(archive, name.c_str(), part, ZIP_FL_OVERWRITE);
  }
  zip_close(archive);
  std::string bytes;
  zip_source_open(buffer);
  // The length is found by seeking to the end and asking for the position. The second seek goes
  // back to the start, or the read would find nothing left.
  zip_source_seek(buffer, 0, SEEK_END);
  const auto size = zip_source_tell(buffer);
  zip_source_seek(buffer, 0, SEEK_SET);
  bytes.resize(static_cast<std::size_t>(size));
  zip_source_read(buffer, bytes.data(), static_cast<zip_uint64_t>(size));
  zip_source_close(buffer);
  // Drops the reference taken with zip_source_keep, which frees the buffer.
  zip_source_free(buffer);
  zip_error_fini(&error);
  return bytes;
}

std::string jsonFile() {
  std::string out = "{";
  for (int i = 0; i < kKeys; ++i) out += std::string(i ? "," : "") + "\"" + key(i) + "\":\"Hallo " + std::to_string(i) + "\"";
  return out + "}";
}

// Shared by the importer benchmarks whose file has kKeys keys. It takes the file by value and sets
// the language itself; the caller supplies the contents, the format and specs such as the version
// or the header row.
void runImport(benchmark::State& state, const FormatImporter& importer, ImportFileViewModel file) {
  const auto& languages = LanguageProviderImpl::shared().allKnownLanguages();
  file.selectedLanguage = languages.at("de");
  const ImportContext context{"project", "org", languages.at("en"), "user", {languages.at("de")}};
  std::size_t keys = 0;
  for (auto _ : state) {
    // The braces build a list with a copy of the file on each pass, so copying the text is part of
    // the measured time.
    const auto result = importer.importFiles({file}, context);
    keys = result.convertedKeys.size();
    benchmark::DoNotOptimize(keys);
  }
  // An importer that drops or doubles entries could look fast, so a wrong count marks the run as
  // failed instead of letting its rate stand.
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
  // csvFile starts with a line of column names. It must not turn into a key, or the count would be
  // 20,001 and runImport would fail the run.
  file.fileSpecs.headerRowOption = HeaderRowOption::canHaveHeaderRow(1);
  runImport(state, CsvAndJsonFileImporter(), file);
}
void BM_ImportJson(benchmark::State& state) {
  runImport(state, CsvAndJsonFileImporter(), fileOf(jsonFile(), SupportedImportFile::json));
}
// A hostile file: 32 MB of objects nested in one another, each level a
// group named "g", with one text at the top (the size the drop screen takes).
void BM_ImportJsonNested32MB(benchmark::State& state) {
  // Each level costs six bytes: five to open it, "g":{ and one for its closing brace. 32 MB, or
  // 33,554,432 bytes, divided by 6 gives 5,592,405 levels.
  constexpr size_t kLevels = (32u << 20) / 6;
  std::string text = R"({"t":"x",)";
  text.reserve(kLevels * 6 + 16);
  for (size_t i = 0; i < kLevels; ++i) text += R"("g":{)";
  text += R"("end":"x")";
  text.append(kLevels + 1, '}');
  auto file = fileOf(std::move(text), SupportedImportFile::json);
  // Repeats the setup of runImport instead of calling it, because that expects kKeys keys and this
  // file is to give just one.
  const auto& languages = LanguageProviderImpl::shared().allKnownLanguages();
  file.selectedLanguage = languages.at("de");
  const ImportContext context{"project", "org", languages.at("en"), "user", {languages.at("de")}};
  for (auto _ : state) {
    const auto result = CsvAndJsonFileImporter().importFiles({file}, context);
    // The text "end" in the innermost group is not expected as a key: only "t" at the top counts,
    // and two keys would be an error as well.
    if (result.convertedKeys.size() != 1) state.SkipWithError("the top text was not imported");
  }
}

void BM_ImportStringsDict(benchmark::State& state) {
  runImport(state, StringsDictFileImporter(), fileOf(stringsDictFile(), SupportedImportFile::appleStringsDict));
}
void BM_ImportStringCatalog(benchmark::State& state) {
  runImport(state, StringCatalogImporter(), fileOf(stringCatalogFile(), SupportedImportFile::xcodeStringCatalog));
}
void BM_ImportStringCatalogCommented(benchmark::State& state) {
  runImport(state, StringCatalogImporter(), fileOf(commentedStringCatalogFile(), SupportedImportFile::xcodeStringCatalog));
}
void BM_ImportXliff2(benchmark::State& state) {
  auto file = fileOf(xliff2File(), SupportedImportFile::xliff);
  // The same importer as for 1.2; this field has to name the layout that xliff2File writes.
  file.fileSpecs.fileVersion = SupportedFileVersion::version2_0;
  runImport(state, XliffFileImporter(), file);
}
void BM_ImportXlsx(benchmark::State& state) {
  auto file = fileOf(xlsxFile(), SupportedImportFile::excel);
  file.fileSpecs.headerRowOption = HeaderRowOption::canHaveHeaderRow(1);
  runImport(state, CsvAndJsonFileImporter(), file);
}

// Handed to the timeout command, which ends the converter and exits with 124. The limit holds for
// each run, not for the whole benchmark.
constexpr int kPeerTimeLimitSeconds = 120;

// One converter run over the file, process start included; skipped when the
// tool is not installed, or when one run takes longer than the time limit.
// `options` may place the two paths with {in} and {out}; else they follow it.
void runPeer(benchmark::State& state, const std::string& tool, std::string options, const std::string& contents,
             const std::string& extension, int keys = kKeys) {
  // command -v succeeds for a name in the PATH and also for the path of an executable, which
  // BM_LconvertXliff relies on.
  if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) {
    state.SkipWithError((tool + " is not installed").c_str());
    return;
  }
  const auto dir = std::filesystem::temp_directory_path() / ("tavrine_import_bench_" + tool);
  std::filesystem::create_directories(dir);
  const auto input = dir / ("in." + extension);
  const auto output = dir / "out.po";
  // The temporary stream closes the file at the end of the statement, so it is complete before the
  // tool starts.
  std::ofstream(input, std::ios::binary) << contents;
  // Options without {in} get both paths appended: "--progress=none" becomes "--progress=none {in}
  // {out}" before the paths are filled in. Options that place {in} must place {out} too, since
  // replace throws when find returns npos.
  if (options.find("{in}") == std::string::npos) options += " {in} {out}";
  options.replace(options.find("{in}"), 4, input.string());
  options.replace(options.find("{out}"), 5, output.string());
  const std::string command =
      "timeout " + std::to_string(kPeerTimeLimitSeconds) + " " + tool + " " + options + " >/dev/null 2>&1";
  // The peer's own CPU time as well: on a shared machine it compares with
  // our rows' CPU column, where wall times swing with the load.
  const auto childCpuSeconds = [] {
    // RUSAGE_CHILDREN counts children that have ended and been waited for, along with their own
    // descendants they waited for. std::system waits, so the tool, run through the shell and
    // timeout, is included once the call returns.
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
  };
  // The counter covers the whole life of this process, so only the difference belongs to this
  // tool. Taken after the command -v check, it leaves that shell out.
  const double cpuBefore = childCpuSeconds();
  for (auto _ : state) {
    const int status = std::system(command.c_str());
    // std::system returns a wait status, from which the exit code has to be extracted; 124 is
    // timeout's code for a run it cut off.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 124) {
      state.SkipWithError((tool + " did not finish within " + std::to_string(kPeerTimeLimitSeconds) + " s").c_str());
      // Leaves by break and not by return, so the folder is still removed below.
      break;
    }
    if (status != 0 || !std::filesystem::exists(output)) {
      state.SkipWithError((tool + " failed").c_str());
      break;
    }
  }
  std::filesystem::remove_all(dir);
  if (state.iterations() > 0)
    state.counters["peer_cpu_ms"] = (childCpuSeconds() - cpuBefore) * 1000 / static_cast<double>(state.iterations());
  state.counters["keys_per_second"] = benchmark::Counter(
      static_cast<double>(keys) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MsgcatPo(benchmark::State& state) { runPeer(state, "msgcat", "-o {out} {in}", poFile(), "po"); }
// gettext's own reader and compiler of the same file.
void BM_MsgfmtPo(benchmark::State& state) { runPeer(state, "msgfmt", "-o {out} {in}", poFile(), "po"); }
// gettext reading the .strings file as a string table and writing it as PO.
void BM_MsgcatStrings(benchmark::State& state) {
  runPeer(state, "msgcat", "--stringtable-input -o {out} {in}", stringsFile(), "strings");
}
void BM_Prop2poStrings(benchmark::State& state) {
  // prop2po expects properties files unless told otherwise; the personality switches it to the
  // .strings syntax.
  runPeer(state, "prop2po", "--progress=none --personality=strings --encoding=utf-8", stringsFile(), "strings");
}
void BM_Csv2po(benchmark::State& state) { runPeer(state, "csv2po", "--progress=none", csvFile(), "csv"); }
void BM_Json2po(benchmark::State& state) { runPeer(state, "json2po", "--progress=none", jsonFile(), "json"); }
void BM_Xliff2po(benchmark::State& state) { runPeer(state, "xliff2po", "--progress=none", xliffFile(), "xlf"); }
// A tenth of the file, to show how the converter's time grows with the units.
void BM_Xliff2po2000(benchmark::State& state) {
  // The count goes in twice, for the file and for the rate, and the two have to agree.
  runPeer(state, "xliff2po", "--progress=none", xliffFile(2'000), "xlf", 2'000);
}
// Qt's converter reads the same XLIFF file and writes PO; Debian keeps it out of the PATH.
void BM_LconvertXliff(benchmark::State& state) {
  const bool inPath = std::system("command -v lconvert >/dev/null 2>&1") == 0;
  runPeer(state, inPath ? "lconvert" : "/usr/lib/qt6/bin/lconvert", "-if xlf -of po -i {in} -o {out}", xliffFile(),
          "xlf");
}
void BM_Resx2po(benchmark::State& state) { runPeer(state, "resx2po", "--progress=none", resxFile(), "resx"); }
void BM_Android2po(benchmark::State& state) {
  runPeer(state, "android2po", "--progress=none", androidFile(), "xml");
}
// The converters' fixed cost: one key.
void BM_PeerStart(benchmark::State& state) {
  // The last argument has to be 1, as the default kKeys would give a rate for keys this file does
  // not have.
  runPeer(state, "json2po", "--progress=none", "{\"a\":\"b\"}", "json", 1);
}

BENCHMARK(BM_ImportStrings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportJsonNested32MB)->Unit(benchmark::kMillisecond)->Iterations(bench::times(1));
// The peers are timed by the wall clock, because their work is done in child processes that this
// process's own CPU time does not include.
BENCHMARK(BM_Prop2poStrings)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::times(3));
BENCHMARK(BM_MsgcatStrings)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportStringsDict)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportStringCatalog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportStringCatalogCommented)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportAndroid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Android2po)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::times(3));
BENCHMARK(BM_ImportPo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MsgcatPo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MsgfmtPo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportXliff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportXliff2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LconvertXliff)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::times(3));
BENCHMARK(BM_Xliff2po)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::times(1))->Repetitions(bench::times(1));
BENCHMARK(BM_Xliff2po2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::times(3));
BENCHMARK(BM_ImportResx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resx2po)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::times(3));
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Csv2po)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::times(3));
BENCHMARK(BM_ImportXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Json2po)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::times(3));
BENCHMARK(BM_PeerStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::times(5));

}  // namespace
}  // namespace tavrine

BENCHMARK_MAIN();
