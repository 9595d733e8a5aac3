/*
 * Turns failures of record reads and writes into TavrineError values and log entries, and renders
 * query parameters as text for messages. The two read mappings run in parallel, one for whole
 * cache reads and one for single records, and cover the same entity types. The write side only
 * logs: logRefusedWrite returns nothing to its caller.
 */
#include "Tavrine/data/providers/ProviderErrors.h"

#include "Tavrine/shared/TavrineLogger.h"
#include "platform/docdb/DocdbError.h"

namespace tavrine {

// Exactly one case runs, so each can move the description. A type that gets its own error here
// usually needs a matching case in recordReadError as well.
TavrineError cacheReadError(DataEntityType type, std::string description) {
  switch (type) {
    case DataEntityType::tag: return TavrineError::cannotDownloadTags(std::move(description));
    case DataEntityType::platform: return TavrineError::cannotDownloadPlatforms(std::move(description));
    case DataEntityType::feature: return TavrineError::cannotDownloadFeatures(std::move(description));
    case DataEntityType::milestone: return TavrineError::cannotDownloadMilestones(std::move(description));
    case DataEntityType::status: return TavrineError::cannotDownloadStatuses(std::move(description));
    case DataEntityType::filter: return TavrineError::cannotDownloadFilters(std::move(description));
    case DataEntityType::term: return TavrineError::cannotDownloadTerms(std::move(description));
    case DataEntityType::membership: return TavrineError::cannotDownloadProjectMembership(std::move(description));
    case DataEntityType::project: return TavrineError::cannotDownloadProjects(std::move(description));
    case DataEntityType::organization: return TavrineError::cannotDownloadOrganizations(std::move(description));
    case DataEntityType::apiKey: return TavrineError::cannotDownloadApiKeys(std::move(description));
    // Types without a case of their own, such as order and mention, end here; the description is
    // kept, but the error no longer tells which type failed.
    default: return TavrineError::unexpectedError(std::move(description));
  }
}

TavrineError recordReadError(DataEntityType type, std::string description) {
  switch (type) {
    case DataEntityType::tag: return TavrineError::cannotReadTag(std::move(description));
    case DataEntityType::platform: return TavrineError::cannotReadPlatform(std::move(description));
    case DataEntityType::feature: return TavrineError::cannotReadFeature(std::move(description));
    case DataEntityType::milestone: return TavrineError::cannotReadMilestone(std::move(description));
    case DataEntityType::status: return TavrineError::cannotReadStatus(std::move(description));
    case DataEntityType::filter: return TavrineError::cannotReadFilter(std::move(description));
    case DataEntityType::term: return TavrineError::cannotReadTerm(std::move(description));
    case DataEntityType::membership: return TavrineError::cannotReadProjectMembership(std::move(description));
    case DataEntityType::project: return TavrineError::cannotReadProject(std::move(description));
    case DataEntityType::organization: return TavrineError::cannotReadOrganization(std::move(description));
    case DataEntityType::apiKey: return TavrineError::cannotReadApiKey(std::move(description));
    // The same fallback as in cacheReadError: order and mention records are reported as
    // unexpectedError.
    default: return TavrineError::unexpectedError(std::move(description));
  }
}

TavrineError missingProviderHook(std::string_view message) {
  // The class prefix goes to the log only; the returned error carries the bare message.
  logMessage(std::string("BaseProvider2: ") + std::string(message), TAVRINE_HERE);
  return TavrineError::unexpectedError(std::string(message));
}

void logRefusedWrite(const platform::docdb::Status& status) {
  // Suits being the completion of every write, since a successful one leaves no trace.
  if (status.ok()) return;
  logError("the database refused a saved record and rolled it back",
           std::make_exception_ptr(platform::docdb::DocdbError(status)), TAVRINE_HERE);
}

namespace {

// An absent value prints as nil, which keeps it apart from a present but empty one: "orgId: nil, "
// against "orgId: , ". The trailing separator relies on another field following.
void appendText(std::string& out, std::string_view name, const std::optional<std::string>& value) {
  out += name;
  out += ": ";
  out += value ? *value : std::string("nil");
  out += ", ";
}

// Ids "a" and "b" print as "batchOfOrgIds: [a, b], " and an empty batch as "batchOfOrgIds: [], ".
void appendBatch(std::string& out, std::string_view name, const std::vector<std::string>& batch) {
  out += name;
  out += ": [";
  for (size_t i = 0; i < batch.size(); ++i) {
    // The separator goes before every id but the first, so none is left hanging before the
    // bracket.
    if (i) out += ", ";
    out += batch[i];
  }
  out += "], ";
}

const char* modificationName(DbQueryResultsModification m) {
  switch (m) {
    case DbQueryResultsModification::doNotModify: return "doNotModify";
    case DbQueryResultsModification::allowOnlyNotYetRespondedInvitations: return "allowOnlyNotYetRespondedInvitations";
    case DbQueryResultsModification::allowOnlyAcceptedInvitations: return "allowOnlyAcceptedInvitations";
    case DbQueryResultsModification::allowBothAcceptedAndNotYetRespondedInvitations:
      return "allowBothAcceptedAndNotYetRespondedInvitations";
    case DbQueryResultsModification::allowOnlyInProgressOrders: return "allowOnlyInProgressOrders";
  }
  // Reached only by a value that matches no enumerator above; a new enumerator needs its own case,
  // or it would be printed as doNotModify.
  return "doNotModify";
}

}  // namespace

std::string describeQueryParams(const DbQueryParams& params) {
  std::string out = "DbQueryParams(";
  appendText(out, "orgId", params.orgId);
  appendText(out, "projectId", params.projectId);
  appendText(out, "keyId", params.keyId);
  appendText(out, "userId", params.userId);
  appendText(out, "firebaseAuthId", params.firebaseAuthId);
  appendBatch(out, "batchOfOrgIds", params.batchOfOrgIds);
  appendBatch(out, "batchOfUserIds", params.batchOfUserIds);
  // This field comes last and is written without a separator, so the text closes cleanly after the
  // one left by the batches.
  out += "resultsModification: ";
  out += modificationName(params.resultsModification);
  out += ")";
  return out;
}

}  // namespace tavrine
