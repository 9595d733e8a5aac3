#pragma once
// The Git integrations' wiring, one for the factory (DIFactory::git()): the
// integration records, the backend's Git services, the runner, the wizard, the
// integrations list that opens it and the progress window of a run
// (IntegrationBuilders.cpp, GitScreenBuilders.cpp). The record provider is
// built on first read and kept; every other call builds a new object.

#include <memory>

#include "Tavrine/di/LazyMember.h"

namespace tavrine {

class DIFactory;
class GitIntegrationProvider;
class GitIntegrationRunner;
class GithubRepoService;
class GithubBranchService;
class GithubPRService;
class CreateGitIntegrationAdapter;
class CreateGitIntegrationViewController;
class IntegrationsViewController;
class GenericProgressViewController;

class GitWiring final {
 public:
  const std::shared_ptr<GitIntegrationProvider>& gitIntegrationProvider() const;
  std::shared_ptr<GitIntegrationProvider> makeGitIntegrationProvider() const;
  std::shared_ptr<GithubRepoService> makeGithubRepoService() const;
  std::shared_ptr<GithubBranchService> makeGithubBranchService() const;
  std::shared_ptr<GithubPRService> makeGithubPRService() const;
  // A new runner for every progress window and for the project actions.
  std::shared_ptr<GitIntegrationRunner> makeGitIntegrationRunner() const;
  // The wizard's adapter, new at every opening.
  std::shared_ptr<CreateGitIntegrationAdapter> makeCreateGitIntegrationAdapter() const;
  std::shared_ptr<CreateGitIntegrationViewController> makeCreateGitIntegrationViewController() const;
  std::shared_ptr<IntegrationsViewController> makeIntegrationsViewController() const;
  // The progress window's screen of a run.
  std::shared_ptr<GenericProgressViewController> makeGenericProgressViewController() const;
  // The run window of a "trackProgress" activity.
  void registerProgressScene() const;

 private:
  friend class DIFactory;
  explicit GitWiring(const DIFactory& factory) : factory_(factory) {}
  // A weak hold on this wiring that locks its factory.
  std::weak_ptr<const GitWiring> weakSelf() const;

  const DIFactory& factory_;
  LazyMember<GitIntegrationProvider> gitIntegrationProvider_;
};

}  // namespace tavrine
