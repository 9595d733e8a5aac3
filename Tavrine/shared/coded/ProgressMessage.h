#pragma once
// The step the progress window shows for a long job. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class ProgressMessage {
  downloadingExportRule,
  downloadingKeys,
  compressingFiles,
  uploadingFiles,
  creatingPullRequest,
  done,
  notApplicable,
};

template <>
struct CodedEnumTable<ProgressMessage> {
  static constexpr unsigned traits = 0u;
  static constexpr std::array<CodedCase<ProgressMessage, std::string_view>, 7> cases{{
      {ProgressMessage::downloadingExportRule, "downloadingExportRule"},
      {ProgressMessage::downloadingKeys, "downloadingKeys"},
      {ProgressMessage::compressingFiles, "compressingFiles"},
      {ProgressMessage::uploadingFiles, "uploadingFiles"},
      {ProgressMessage::creatingPullRequest, "creatingPullRequest"},
      {ProgressMessage::done, "done"},
      {ProgressMessage::notApplicable, "notApplicable"},
  }};
};

}  // namespace tavrine
