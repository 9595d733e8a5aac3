/*
 * Gives the records a key refers to as live streams, by handing each request to the provider of
 * that record type. Statuses, platforms, tags, features and milestones are asked for by project
 * id, terms by organisation id. Nothing is cached, joined or filtered here, so what a subscriber
 * receives, and when, is decided by the provider alone.
 */
#include "Tavrine/di/KeyRecordStreams.h"

#include "Tavrine/milestones/MilestoneProvider.h"
#include "Tavrine/key/metadata/StatusProvider2.h"
#include "Tavrine/key/metadata/TagProvider2.h"
#include "Tavrine/key/metadata/TermProvider2.h"
#include "Tavrine/projects/FeatureProvider2.h"
#include "Tavrine/projects/PlatformProvider2.h"

namespace tavrine {

namespace rx = platform::rx;

// Shares ownership of the six providers. All of them must be set, because the methods below call
// through them without a null check.
ProviderKeyRecordStreams::ProviderKeyRecordStreams(std::shared_ptr<StatusProvider2> statuses,
                                                   std::shared_ptr<PlatformProvider2> platforms,
                                                   std::shared_ptr<TagProvider2> tags,
                                                   std::shared_ptr<FeatureProvider2> features,
                                                   std::shared_ptr<TermProvider2> terms,
                                                   std::shared_ptr<MilestoneProvider> milestones)
    : statuses_(std::move(statuses)),
      platforms_(std::move(platforms)),
      tags_(std::move(tags)),
      features_(std::move(features)),
      terms_(std::move(terms)),
      milestones_(std::move(milestones)) {}

rx::Observable<std::vector<StatusViewModel>> ProviderKeyRecordStreams::statuses(const std::string& projectId) {
  return statuses_->entityStreamProjectId(projectId);
}
rx::Observable<std::vector<PlatformViewModel>> ProviderKeyRecordStreams::platforms(const std::string& projectId) {
  return platforms_->entityStreamProjectId(projectId);
}
rx::Observable<std::vector<TagViewModel>> ProviderKeyRecordStreams::tags(const std::string& projectId) {
  return tags_->entityStreamProjectId(projectId);
}
rx::Observable<std::vector<FeatureViewModel>> ProviderKeyRecordStreams::features(const std::string& projectId) {
  return features_->entityStreamProjectId(projectId);
}
rx::Observable<std::vector<MilestoneViewModel>> ProviderKeyRecordStreams::milestones(const std::string& projectId) {
  return milestones_->entityStreamProjectId(projectId);
}
// Takes an organisation id, unlike its neighbours. Both ids are plain strings, so the compiler
// accepts a project id passed here by mistake.
rx::Observable<std::vector<TermViewModel>> ProviderKeyRecordStreams::terms(const std::string& orgId) {
  return terms_->entityStreamOrgId(orgId);
}

}  // namespace tavrine
