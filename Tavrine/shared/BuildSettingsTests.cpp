/*
 * Checks the name mapping and the precedence of settings against a temporary settings file, with
 * the environment variable added last so that it has a file value to override.
 */
#include "Tavrine/shared/BuildSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "testsupport/TestSupport.h"

using tavrine::BuildSettings;

TEST(BuildSettings, EnvironmentThenFile) {
  EXPECT_EQ(BuildSettings::environmentName("requestProofKey"), "TAVRINE_REQUEST_PROOF_KEY");
  EXPECT_EQ(BuildSettings::environmentName("backend.dev-host"), "TAVRINE_BACKEND_DEV_HOST");
  const auto file = tavrine::test::makeTempDir() / "settings.conf";
  tavrine::test::writeFile(file, "# deployment\nrequestProofKey = from-file\nother=x = y\n");
  setenv("TAVRINE_SETTINGS_FILE", file.c_str(), 1);
  EXPECT_EQ(BuildSettings::value("requestProofKey"), "from-file");
  // Split at the first "=" only, so the second one stays in the value.
  EXPECT_EQ(BuildSettings::value("other"), "x = y");
  EXPECT_FALSE(BuildSettings::value("missing"));
  EXPECT_EQ(BuildSettings::value("missing", "fallback"), "fallback");
  setenv("TAVRINE_REQUEST_PROOF_KEY", "from-env", 1);
  EXPECT_EQ(BuildSettings::value("requestProofKey"), "from-env");
  // Both variables belong to the whole process and would otherwise reach later tests.
  unsetenv("TAVRINE_REQUEST_PROOF_KEY");
  unsetenv("TAVRINE_SETTINGS_FILE");
}
