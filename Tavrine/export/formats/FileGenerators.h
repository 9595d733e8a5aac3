#pragma once
// The generators an exporter writes its files with, one per format. An
// exporter holds its own set; a set left partly empty is filled with new
// generators, so every writer always has one.

#include <memory>

namespace tavrine {

class AndroidXmlFileGeneratorImpl;
class CsvFileGeneratorImpl;
class JsonFileGeneratorImpl;
class PoFileGeneratorImpl;
class ReswFileGeneratorImpl;
class StringCatalogFileGeneratorImpl;
class StringsDictFileGeneratorImpl;
class StringsFileGeneratorImpl;
class XliffFileGeneratorImpl;

struct FileGenerators {
  std::shared_ptr<const StringsFileGeneratorImpl> strings;
  std::shared_ptr<const StringsDictFileGeneratorImpl> stringsDict;
  std::shared_ptr<const AndroidXmlFileGeneratorImpl> androidXml;
  std::shared_ptr<const CsvFileGeneratorImpl> csv;
  std::shared_ptr<const JsonFileGeneratorImpl> json;
  std::shared_ptr<const XliffFileGeneratorImpl> xliff;
  std::shared_ptr<const ReswFileGeneratorImpl> resw;
  std::shared_ptr<const PoFileGeneratorImpl> po;
  std::shared_ptr<const StringCatalogFileGeneratorImpl> stringCatalog;
};

// `given` with a new generator in every empty place.
FileGenerators completedFileGenerators(FileGenerators given);

// A complete set shared by the writers that are given none.
const FileGenerators& defaultFileGenerators();

}  // namespace tavrine
