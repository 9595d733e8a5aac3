#pragma once
// The records a key load joins, read from the factory's shared providers:
// statuses, platforms, tags and features of the project, the organisation's
// glossary terms and milestones.

#include <memory>

#include "Tavrine/translations/keys/TranslationKeyProvider2.h"

namespace tavrine {

class StatusProvider2;
class PlatformProvider2;
class TagProvider2;
class FeatureProvider2;
class TermProvider2;
class MilestoneProvider;

class ProviderKeyRecordStreams : public KeyForeignRecordStreams {
 public:
  ProviderKeyRecordStreams(std::shared_ptr<StatusProvider2> statuses, std::shared_ptr<PlatformProvider2> platforms,
                           std::shared_ptr<TagProvider2> tags, std::shared_ptr<FeatureProvider2> features,
                           std::shared_ptr<TermProvider2> terms, std::shared_ptr<MilestoneProvider> milestones);

  platform::rx::Observable<std::vector<StatusViewModel>> statuses(const std::string& projectId) override;
  platform::rx::Observable<std::vector<PlatformViewModel>> platforms(const std::string& projectId) override;
  platform::rx::Observable<std::vector<TagViewModel>> tags(const std::string& projectId) override;
  platform::rx::Observable<std::vector<FeatureViewModel>> features(const std::string& projectId) override;
  platform::rx::Observable<std::vector<MilestoneViewModel>> milestones(const std::string& projectId) override;
  platform::rx::Observable<std::vector<TermViewModel>> terms(const std::string& orgId) override;

 private:
  std::shared_ptr<StatusProvider2> statuses_;
  std::shared_ptr<PlatformProvider2> platforms_;
  std::shared_ptr<TagProvider2> tags_;
  std::shared_ptr<FeatureProvider2> features_;
  std::shared_ptr<TermProvider2> terms_;
  std::shared_ptr<MilestoneProvider> milestones_;
};

}  // namespace tavrine
