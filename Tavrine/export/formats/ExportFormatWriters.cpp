/*
 * Turns an export job into files by calling the generator of the chosen format, and records on
 * those files what the format could not hold. Writers keep no state between jobs; the generators
 * come from the job or from a shared default set. JSON, PO, resw and XLIFF share one writer that
 * loops over languages and tables, while Apple strings, string catalogs, CSV and Android have
 * classes of their own. Where a format allows one plural number per string, the keys are rewritten
 * first, then the files are made, then the notes about variants and plural variables are added.
 */
#include "Tavrine/export/formats/ExportFormatWriters.h"
#include "Tavrine/export/formats/FileGenerators.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <type_traits>
#include <utility>

#include "Tavrine/export/generators/AndroidXmlFileGenerator.h"
#include "Tavrine/export/generators/CsvFileGenerator.h"
#include "Tavrine/export/generators/JsonFileGenerator.h"
#include "Tavrine/export/generators/PoFileGenerator.h"
#include "Tavrine/export/generators/ReswFileGenerator.h"
#include "Tavrine/export/generators/StringCatalogFileGenerator.h"
#include "Tavrine/export/generators/StringsDictFileGenerator.h"
#include "Tavrine/export/generators/StringsDictVariables.h"
#include "Tavrine/export/generators/StringsFileGenerator.h"
#include "Tavrine/export/generators/XliffFileGenerator.h"

namespace tavrine {

// Fills only the empty places, so a caller can replace one generator and get defaults for the
// rest. The argument is a copy, but generators already in it are shared with the caller, not
// cloned.
FileGenerators completedFileGenerators(FileGenerators given) {
  auto fill = [](auto& held) {
    using Generator = typename std::decay_t<decltype(held)>::element_type;
    // The type comes from the pointer itself, so each generator has to be default-constructible.
    if (!held) held = std::make_shared<Generator>();
  };
  fill(given.strings);
  fill(given.stringsDict);
  fill(given.androidXml);
  fill(given.csv);
  fill(given.json);
  fill(given.xliff);
  fill(given.resw);
  fill(given.po);
  fill(given.stringCatalog);
  return given;
}

const FileGenerators& defaultFileGenerators() {
  // Made once and used by every job that brings no generators of its own.
  static const FileGenerators generators = completedFileGenerators({});
  return generators;
}

namespace {

// A set given in the job is used as it stands, with no filling of gaps. It has to hold the
// generators its writer uses; completedFileGenerators makes it so.
const FileGenerators& generatorsOf(const ExportWriteJob& job) {
  return job.generators ? *job.generators : defaultFileGenerators();
}

// One variant in one language is enough, and then the whole key counts, including its languages
// without variants.
bool keyHasVariantValues(const TranslationKeyViewModel& key) {
  return std::any_of(key.translationValues.begin(), key.translationValues.end(),
                     [](const auto& value) { return !value.second.variant.empty(); });
}

// An Apple strings export writes plural keys, and singular keys with
// variants, to the .stringsdict beside the .strings file.
bool goesToStringsDict(const TranslationKeyViewModel& key) { return key.isPlural || keyHasVariantValues(key); }

// For formats without any place for variants: each one is then reported as left out.
bool carriesNoVariant(const TranslationKeyViewModel&, const TranslationValueViewModel&) { return false; }

// Names, in the first file of each language and table, the variant values
// (a device's text, a substitution's forms) the format has no place for:
// they are left out, never dropped unsaid.
// A file of every language (CSV) names them all.
template <class Carries>
void nameVariantsLeftOut(std::vector<SerializedExportFile>& files, const std::vector<TranslationKeyViewModel>& keys,
                         const std::string& fallbackTable, const Carries& carries, bool everyLanguage = false) {
  // Language and table pairs already handled. If a format makes two files for de and Localizable,
  // the first gets the notes and the second is skipped, so no key is named twice.
  std::set<std::pair<std::string, std::string>> named;
  for (auto& file : files) {
    const std::string table = file.targetTableName.value_or(fallbackTable);
    if (!named.insert({file.targetLanguage.localeId, table}).second) continue;
    for (const auto& key : keys) {
      // Keys without a table of their own count under the fallback table, just as files without a
      // target table do above.
      if (tableNameOf(key, fallbackTable) != table) continue;
      std::vector<std::string> variants;
      for (const auto& [id, value] : key.translationValues) {
        // Passes over plain texts, texts of other languages unless the file holds all of them, and
        // variants the format can carry.
        if (value.variant.empty() || (!everyLanguage && value.localeId != file.targetLanguage.localeId) ||
            carries(key, value)) {
          continue;
        }
        // A file of every language needs the locale in front to tell equal variants apart, as in
        // "de x" and "en x". This string hides the set of the same name inside the loop.
        const std::string named = everyLanguage ? value.localeId + " " + value.variant.str() : value.variant.str();
        // Several values can share one variant, for instance one per plural form; the note names
        // it once.
        if (std::find(variants.begin(), variants.end(), named) == variants.end()) variants.push_back(named);
      }
      if (variants.empty()) continue;
      // Sorted so that the note does not depend on the order of the stored values.
      std::sort(variants.begin(), variants.end());
      std::string list;
      for (const auto& variant : variants) list += (list.empty() ? "" : ", ") + variant;
      // For the key title with the variants a and b in de this reads: title: its de variants (a,
      // b) have no place in this format. With everyLanguage the locale moves into the list: title:
      // its variants (de a, de b) have no place in this format.
      file.leftOutEntries.push_back(key.id + ": its " + (everyLanguage ? "" : file.targetLanguage.localeId + " ") +
                                    "variants (" + list + ") have no place in this format");
    }
  }
}

// A format with one plural number per string has no place for a .stringsdict
// entry's other plural variables: `write` gets the keys with each one's
// "other" form in its place, and the first file of each language and table
// names the keys so written.
template <class Write>
std::vector<SerializedExportFile> withOnePluralNumber(const ExportWriteJob& job, const Write& write,
                                                      bool everyLanguage = false) {
  // Filled by the call below, with the key, the language and the variables concerned; a key can be
  // listed once for each language.
  std::vector<KeyWithOtherFormsInPlace> changed;
  const auto keys = keysWithOnePluralNumber(job.keys, changed);
  // Nothing had to be rewritten, so the original job is written and there are no notes to add.
  if (!keys) return write(job);
  // The job has reference members and cannot be pointed at other keys, so a new one is built. It
  // borrows the local keys, which live until this function returns. The values go by position: a
  // member added to ExportWriteJob has to be added here too, or it is lost for rewritten jobs.
  ExportWriteJob rewritten{*keys,       job.languages, job.tables,   job.project,   job.options,
                           job.fallbackTable, job.progress, job.leftOut, job.generators};
  auto files = write(rewritten);
  std::map<std::string, std::string> tableOf;
  // A repeated key id is ignored by emplace. The empty names are replaced in the next loop, which
  // looks up the table of each listed key.
  for (const auto& key : changed) tableOf.emplace(key.keyId, std::string());
  for (const auto& key : job.keys) {
    if (const auto it = tableOf.find(key.id); it != tableOf.end()) it->second = tableNameOf(key, job.fallbackTable);
  }
  std::set<std::pair<std::string, std::string>> named;
  for (auto& file : files) {
    const std::string table = file.targetTableName.value_or(job.fallbackTable);
    // The same rule as for variants: only the first file of a language and table gets the notes.
    if (!named.insert({file.targetLanguage.localeId, table}).second) continue;
    for (const auto& key : changed) {
      if (tableOf[key.keyId] != table || (!everyLanguage && key.localeId != file.targetLanguage.localeId)) continue;
      std::string names;
      // Puts each name in quotes with commas between them, so n and m become "n", "m".
      for (const auto& name : key.variables) names += (names.empty() ? "\"" : ", \"") + name + "\"";
      // These notes come after those about variants, which the write function has added by now.
      file.leftOutEntries.push_back(key.keyId + ": its " + key.localeId + " forms hold the \"other\" form of " + names +
                                    " in place of " + (key.variables.size() == 1 ? "that plural variable" : "those plural variables") +
                                    ": the format has one plural number per string");
    }
  }
  return files;
}

// The writers whose generator is asked once per language and table and
// writes one file each time; `generate(language, table, files)` makes one.
template <class Generate>
class PerLanguageAndTableWriter : public ExportFormatWriter {
 public:
  // The callable is kept by value, so the writer does not depend on anything in the function that
  // made it, as long as it captures no references.
  explicit PerLanguageAndTableWriter(Generate generate) : generate_(std::move(generate)) {}
  // Three languages and two tables give 6. This holds only if generate adds exactly one file on
  // each call, even for a table without texts in that language.
  std::size_t fileCount(const ExportWriteJob& job) const override { return job.tables.size() * job.languages.size(); }
  std::vector<SerializedExportFile> write(const ExportWriteJob& given) const override {
    // Inside the lambda, job is the job with rewritten keys. Using given there would bring back
    // the keys with several plural variables.
    return withOnePluralNumber(given, [&](const ExportWriteJob& job) {
      std::vector<SerializedExportFile> files;
      for (const auto& language : job.languages) {
        // Files come out grouped by language, with the tables in the set's sorted order within
        // each.
        for (const auto& table : job.tables) generate_(job, language, table, files);
      }
      nameVariantsLeftOut(files, job.keys, job.fallbackTable, carriesNoVariant);
      return files;
    });
  }

 private:
  // Called from the const write method, so its call operator has to be const, as that of a lambda
  // without mutable is.
  Generate generate_;
};

// Lets the compiler deduce the lambda's type, which cannot be written out as a template argument.
template <class Generate>
std::unique_ptr<const ExportFormatWriter> perLanguageAndTable(Generate generate) {
  return std::make_unique<const PerLanguageAndTableWriter<Generate>>(std::move(generate));
}

// Splits the keys between two generators, one for .strings and one for .stringsdict, so one
// language and table can yield two files. It does not rewrite plural variables as the
// single-number formats do.
class AppleStringsWriter : public ExportFormatWriter {
 public:
  // Counts tables per kind of key. With two languages, singular keys in two tables and plural keys
  // in one of them, it is 2 × (2 + 1) = 6.
  std::size_t fileCount(const ExportWriteJob& job) const override {
    std::set<std::string> singular, plural;
    for (const auto& key : job.keys) {
      (goesToStringsDict(key) ? plural : singular).insert(tableNameOf(key, job.fallbackTable));
    }
    return job.languages.size() * (singular.size() + plural.size());
  }
  std::vector<SerializedExportFile> write(const ExportWriteJob& job) const override {
    // Both lists keep the job's order by id, since keys are copied in sequence.
    std::vector<TranslationKeyViewModel> singular, plural;
    for (const auto& key : job.keys) (goesToStringsDict(key) ? plural : singular).push_back(key);
    std::vector<SerializedExportFile> files;
    const auto& strings = *generatorsOf(job).strings;
    const auto& dict = *generatorsOf(job).stringsDict;
    // Without singular keys no .strings file is made at all, which agrees with the zero tables
    // counted in fileCount; the same goes for plurals below.
    if (!singular.empty()) {
      for (const auto& l : job.languages) {
        for (const auto& t : job.tables) strings.generateTable(t, singular, job.options, l, job.progress, files);
      }
    }
    if (!plural.empty()) {
      for (const auto& l : job.languages) {
        for (const auto& t : job.tables) dict.generateStringsDictFile(t, plural, job.options, l, job.progress, files);
      }
    }
    // Gets all keys, not one of the two lists, and runs after both generators. Variants that the
    // .stringsdict generator carries are not reported.
    nameVariantsLeftOut(files, job.keys, job.fallbackTable, &StringsDictFileGeneratorImpl::carries);
    return files;
  }
};

// One catalog per table, holding every language; a catalog carries every variant.
class StringCatalogWriter : public ExportFormatWriter {
 public:
  // The number of languages does not matter: two tables in five languages still make two files.
  std::size_t fileCount(const ExportWriteJob& job) const override { return job.tables.size(); }
  std::vector<SerializedExportFile> write(const ExportWriteJob& job) const override {
    return generatorsOf(job).stringCatalog->generate(job.keys, job.languages, job.tables, job.project, job.options,
                                                     job.progress);
  }
};

// One file per language and table, written by a generator of all of them at once.
class CsvWriter : public ExportFormatWriter {
 public:
  std::size_t fileCount(const ExportWriteJob& job) const override { return job.tables.size() * job.languages.size(); }
  std::vector<SerializedExportFile> write(const ExportWriteJob& given) const override {
    // The flag is needed twice, here for the notes about plural variables and inside the lambda
    // for those about variants. Both then cover every language, not just the file's target
    // language.
    return withOnePluralNumber(
        given,
        [](const ExportWriteJob& job) {
          auto files = generatorsOf(job).csv->generate(job.keys, job.languages, job.tables, job.options, job.progress);
          nameVariantsLeftOut(files, job.keys, job.fallbackTable, carriesNoVariant, /*everyLanguage=*/true);
          return files;
        },
        /*everyLanguage=*/true);
  }
};

class AndroidXmlWriter : public ExportFormatWriter {
 public:
  std::size_t fileCount(const ExportWriteJob& job) const override { return job.tables.size() * job.languages.size(); }
  std::vector<SerializedExportFile> write(const ExportWriteJob& given) const override {
    // The rewritten job keeps the leftOut list of the given one, so what the generator itself
    // leaves out still reaches the caller. No other writer here hands that list to its generator.
    return withOnePluralNumber(given, [](const ExportWriteJob& job) {
      auto files = generatorsOf(job).androidXml->generateAndroidXmlFiles(job.keys, job.languages, job.tables,
                                                                         job.options, job.progress, job.leftOut);
      nameVariantsLeftOut(files, job.keys, job.fallbackTable, carriesNoVariant);
      return files;
    });
  }
};

}  // namespace

std::unique_ptr<const ExportFormatWriter> makeAppleStringsWriter() { return std::make_unique<const AppleStringsWriter>(); }

std::unique_ptr<const ExportFormatWriter> makeStringCatalogWriter() {
  return std::make_unique<const StringCatalogWriter>();
}

std::unique_ptr<const ExportFormatWriter> makeJsonWriter() {
  // The writer passes the language before the table, while the generator wants the table first;
  // the same swap is made in the other three formats built this way.
  return perLanguageAndTable([](const ExportWriteJob& job, const KnownLanguage& l, const std::string& t, auto& files) {
    generatorsOf(job).json->generateTable(t, job.keys, job.options, l, job.progress, files);
  });
}

std::unique_ptr<const ExportFormatWriter> makeCsvWriter() { return std::make_unique<const CsvWriter>(); }

std::unique_ptr<const ExportFormatWriter> makePoWriter() {
  return perLanguageAndTable([](const ExportWriteJob& job, const KnownLanguage& l, const std::string& t, auto& files) {
    // The one generator of these four that is also given the fallback table.
    generatorsOf(job).po->generatePoFile(t, job.fallbackTable, job.options, l, job.keys, job.progress, files);
  });
}

std::unique_ptr<const ExportFormatWriter> makeAndroidXmlWriter() { return std::make_unique<const AndroidXmlWriter>(); }

std::unique_ptr<const ExportFormatWriter> makeReswWriter() {
  return perLanguageAndTable([](const ExportWriteJob& job, const KnownLanguage& l, const std::string& t, auto& files) {
    generatorsOf(job).resw->generateTable(t, job.keys, job.options, l, job.progress, files);
  });
}

std::unique_ptr<const ExportFormatWriter> makeXliffWriter() {
  return perLanguageAndTable([](const ExportWriteJob& job, const KnownLanguage& l, const std::string& t, auto& files) {
    // Takes the project's base language besides the target language, as an XLIFF file names a
    // source language and holds source texts beside the translations.
    generatorsOf(job).xliff->generateXliffDocument(t, job.options, job.project.baseLanguage, l, job.keys, job.progress, files);
  });
}

}  // namespace tavrine
