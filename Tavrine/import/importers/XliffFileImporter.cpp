#include "Tavrine/import/importers/XliffFileImporter.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "Tavrine/import/importers/EntryConversion.h"
#include "Tavrine/import/support/TextDecoding.h"
#include "Tavrine/import/support/Xml.h"
#include "Tavrine/shared/BlankText.h"

namespace tavrine {
namespace {

bool named(const pugi::xml_node& node, const char* name) {
  return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

std::string noteText(const pugi::xml_node& node) { return trimWhitespace(innerText(node)); }

void reject(ImportFileViewModel& file, ImportFailReason reason, std::vector<ImportFileViewModel>& files) {
  file.status = ImportFileStatus::rejected(reason);
  files.push_back(std::move(file));
}

}  // namespace

std::string xliffVersionOf(const pugi::xml_node& root) {
  const std::string_view declared = root.attribute("version").value();
  // 1.1 documents have the elements of 1.2, and often no version attribute at all.
  if (declared == "1.1") return "1.2";
  if (!declared.empty()) return std::string(declared);
  return std::string_view(root.attribute("xmlns").value()) == "urn:oasis:names:tc:xliff:document:2.0" ? "2.0" : "1.2";
}

std::string xliffKeyNameInFile(std::string_view original, std::string_view unitName) {
  std::string name(original);
  name += kXliffFileSeparator;
  name += unitName;
  return name;
}

std::string xliffUnitNameOf(std::string_view keyName, std::string_view original) {
  if (!original.empty() && keyName.size() > original.size() + kXliffFileSeparator.size() &&
      keyName.starts_with(original) && keyName.substr(original.size()).starts_with(kXliffFileSeparator)) {
    keyName.remove_prefix(original.size() + kXliffFileSeparator.size());
  }
  return std::string(keyName);
}

int countOccurrences(std::string_view text, std::string_view literal) {
  if (literal.empty()) return 0;
  int count = 0;
  // memmem, not find: find stops at every first character ("<" of each tag).
  for (const char* at = text.data(); const char* end = text.data() + text.size();) {
    const void* hit = ::memmem(at, static_cast<std::size_t>(end - at), literal.data(), literal.size());
    if (!hit) break;
    ++count;
    at = static_cast<const char*>(hit) + literal.size();
  }
  return count;
}

namespace {

// Segment markers (<mrk mtype="seg">) only cut a text into sentences: the
// value is their text, so they give way to what they hold.
void unwrapSegmentMarkers(pugi::xml_node node) {
  for (auto child = node.first_child(); child;) {
    auto next = child.next_sibling();
    if (child.type() == pugi::node_element && std::string_view(child.name()) == "mrk" &&
        std::string_view(child.attribute("mtype").value()) == "seg") {
      unwrapSegmentMarkers(child);
      for (auto inner = child.first_child(); inner;) {
        auto following = inner.next_sibling();
        node.insert_move_before(inner, child);
        inner = following;
      }
      node.remove_child(child);
    } else if (child.type() == pugi::node_element) {
      unwrapSegmentMarkers(child);
    }
    child = next;
  }
}

}  // namespace

std::optional<ParsedTranslationData> XliffFileImporter::parseUnit(const pugi::xml_node& unit,
                                                                  SupportedFileVersion version, Attributes attributes,
                                                                  bool takeSource) {
  const auto id = unit.attribute("id");
  if (!id) return std::nullopt;
  const bool v12 = version == SupportedFileVersion::version1_2;
  const auto name = unit.attribute(v12 ? "resname" : "name");
  std::string keyName = id.value();
  if (name && isNotBlank(name.value())) {
    keyName = name.value();
    attributes["key_id"] = id.value();
  }
  std::string description;
  const auto addNote = [&](const pugi::xml_node& note) {
    const auto t = noteText(note);
    if (t.empty()) return;
    if (!description.empty()) description += '\n';
    description += t;
  };
  if (v12) {
    for (auto note : unit.children("note")) addNote(note);
  } else {
    for (auto note : unit.child("notes").children()) {
      if (note.type() == pugi::node_element) addNote(note);
    }
  }
  const char* side = takeSource ? "source" : "target";
  // Text that reads as markup but is none (escaped or CDATA in the file) is
  // kept as the characters it means; the key says so, for the export.
  bool characterData = false;
  const auto marked = [&](std::string value) {
    if (characterData) attributes[std::string(xliffCharacterDataAttributeKey)] = "true";
    return ParsedTranslationData{keyName, std::move(value), description, std::move(attributes)};
  };
  if (v12) {
    auto text = unit.child(side);
    unwrapSegmentMarkers(text);
    return marked(inlineValue(text, text && preservesSpace(text), &characterData));
  }
  // A 2.0 unit's text runs over all its segments and the ignorable text
  // between them; an ignorable without a target keeps its source there.
  std::vector<pugi::xml_node> parts;
  bool translated = takeSource;
  for (auto child : unit.children()) {
    const bool segment = named(child, "segment");
    if (!segment && !named(child, "ignorable")) continue;
    auto part = child.child(side);
    if (segment && part) translated = true;
    if (!part && !takeSource && !segment) part = child.child("source");
    parts.push_back(part);
  }
  const bool keepSpace = !parts.empty() && parts.front() && preservesSpace(parts.front());
  return marked(translated ? inlineValue(parts, keepSpace, &characterData) : std::string());
}

std::vector<ParsedTranslationData> XliffFileImporter::parseGroup(const pugi::xml_node& group,
                                                                 SupportedFileVersion version, Attributes attributes,
                                                                 bool takeSource) {
  std::vector<ParsedTranslationData> units;
  const bool v12 = version == SupportedFileVersion::version1_2;
  if (!v12 && version != SupportedFileVersion::version2_0) return units;
  if (const auto id = group.attribute("id")) attributes["group_id"] = id.value();
  if (const auto name = group.attribute(v12 ? "resname" : "name")) attributes["group_name"] = name.value();
  for (auto child : group.children()) {
    if (!named(child, v12 ? "trans-unit" : "unit")) continue;
    if (auto unit = parseUnit(child, version, attributes, takeSource)) units.push_back(std::move(*unit));
  }
  return units;
}

void XliffFileImporter::importFile(ImportFileViewModel file, const KnownLanguage& language,
                                   const ImportContext& context, std::vector<TranslationKeyViewModel>& keys,
                                   std::vector<ImportFileViewModel>& files) const {
  pugi::xml_document document;
  if (!loadXml(document, file.fileContents, /*keepWhitespaceText=*/true)) return reject(file, ImportFailReason::fileCannotBeRead, files);
  const auto version = file.fileSpecs.fileVersion;
  int counted = 0;
  // Counted on the decoded text, so UTF-16 files count their units too; a
  // UTF-8 file is counted where it lies, not copied.
  const auto count = [&](std::string_view text) {
    if (version == SupportedFileVersion::version1_2) counted = countOccurrences(text, "</trans-unit>");
    if (version == SupportedFileVersion::version2_0) counted = countOccurrences(text, "</unit>");
  };
  if (const auto view = hasUtf16ByteOrderMark(file.fileContents) ? std::nullopt : utf8View(file.fileContents))
    count(*view);
  else if (const auto decoded = decodeText(file.fileContents))
    count(*decoded);
  const auto root = document.document_element();
  if (xliffVersionOf(root) != toRaw(version)) return reject(file, ImportFailReason::versionMismatch, files);
  if (!root.child("file")) return reject(file, ImportFailReason::fileIsNotAValidXliff, files);
  const bool v12 = version == SupportedFileVersion::version1_2;
  if (!v12 && version != SupportedFileVersion::version2_0)
    return reject(file, ImportFailReason::versionNotSupported, files);

  const bool takeSource = context.baseLanguage && *context.baseLanguage == language;
  // The units are found and named here, their segment markers unwrapped (the
  // one change to the document); their texts are read as their keys are
  // built, in parts, from the document, which is then only read.
  struct Unit {
    pugi::xml_node node;
    const Attributes* attributes;
    std::string key;
  };
  std::vector<Unit> units;
  units.reserve(static_cast<std::size_t>(std::max(counted, 0)));
  std::deque<Attributes> scopes;  // the attributes of each file and group, where their units point
  const char* side = takeSource ? "source" : "target";
  const auto addUnit = [&](const pugi::xml_node& unit, const Attributes& attributes) {
    const auto id = unit.attribute("id");
    if (!id) return;
    const auto name = unit.attribute(v12 ? "resname" : "name");
    if (v12) unwrapSegmentMarkers(unit.child(side));
    units.push_back({unit, &attributes, name && isNotBlank(name.value()) ? name.value() : id.value()});
  };
  Attributes attributes;
  // The <file> element each unit came from, and its "original".
  std::vector<std::pair<std::size_t, std::string>> fileOfUnit;
  std::size_t fileIndex = 0;
  for (auto fileElement : root.children("file")) {
    const std::string original = fileElement.attribute("original").value();
    if (const auto original = fileElement.attribute("original"); original && isNotBlank(original.value()))
      attributes["file_name"] = original.value();
    pugi::xml_node container = fileElement;
    if (v12) {
      const auto external = fileElement.child("header").child("skl").child("external-file");
      if (const auto uid = external.attribute("uid"); uid && isNotBlank(uid.value())) attributes["file_id"] = uid.value();
      if (const auto href = external.attribute("href")) attributes["file_url"] = href.value();
      container = fileElement.child("body");
      if (!container) return reject(file, ImportFailReason::fileIsNotAValidXliff, files);
    } else if (const auto id = fileElement.attribute("id"); id && isNotBlank(id.value())) {
      attributes["file_id"] = id.value();
    }
    const Attributes& inFile = scopes.emplace_back(attributes);
    for (auto child : container.children()) {
      if (named(child, "group")) {
        // As parseGroup reads a group: its units, one level down.
        Attributes inGroup = inFile;
        if (const auto id = child.attribute("id")) inGroup["group_id"] = id.value();
        if (const auto name = child.attribute(v12 ? "resname" : "name")) inGroup["group_name"] = name.value();
        const Attributes& group = scopes.emplace_back(std::move(inGroup));
        for (auto unit : child.children())
          if (named(unit, v12 ? "trans-unit" : "unit")) addUnit(unit, group);
      } else if (named(child, v12 ? "trans-unit" : "unit")) {
        addUnit(child, inFile);
      }
    }
    fileOfUnit.resize(units.size(), {fileIndex, original});
    ++fileIndex;
  }
  // Units of different <file> elements are different keys, though their
  // names agree: a name an earlier file holds is named after its file.
  if (fileIndex > 1) {
    std::unordered_map<std::string_view, std::pair<std::size_t, std::string_view>> firstFile;
    std::vector<std::size_t> renamed;
    for (std::size_t i = 0; i < units.size(); ++i) {
      const auto [it, inserted] = firstFile.try_emplace(units[i].key, fileOfUnit[i].first, fileOfUnit[i].second);
      if (!inserted && it->second.first != fileOfUnit[i].first && isNotBlank(fileOfUnit[i].second) &&
          fileOfUnit[i].second != it->second.second) {
        renamed.push_back(i);
      }
    }
    for (const auto i : renamed) units[i].key = xliffKeyNameInFile(fileOfUnit[i].second, units[i].key);
  }
  // The names are checked here, where a skipped one is noted for the file;
  // the keys of the others are built in parts.
  std::vector<const Unit*> usable;
  usable.reserve(units.size());
  for (const auto& unit : units) {
    if (isUsableKeyName(unit.key)) usable.push_back(&unit);
  }
  const int built = static_cast<int>(usable.size());
  keys.reserve(keys.size() + usable.size());
  const KeyFactory factory{context};
  const auto imported = factory.language(language);
  buildKeysInParts(
      usable.size(), keys,
      [&](std::size_t i, std::vector<TranslationKeyViewModel>& into) {
        const Unit& unit = *usable[i];
        auto parsed = parseUnit(unit.node, version, *unit.attributes, takeSource);
        parsed->key = unit.key;
        into.push_back(convertParsedUnit(std::move(*parsed), file, imported, factory));
      },
      [&](std::size_t i) -> std::string_view { return usable[i]->key; });
  // Self-closed units add no closing tag; a file never counts fewer entries than keys.
  const int skipped = std::max(counted, static_cast<int>(units.size())) - built;
  file.status = ImportFileStatus::imported(built, skipped);
  files.push_back(std::move(file));
}

}  // namespace tavrine
