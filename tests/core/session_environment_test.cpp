// The session environment: what sessions take from the options, read in one place.
#include "core/session/session_environment.h"

#include <gtest/gtest.h>

#include <chrono>

#include "core/addressbook/connection_lookup.h"
#include "core/addressbook/options_store.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

// Each test gets a fresh temporary folder, so no options file exists until a test writes one.
// NoConnections serves as an empty lookup.
class SessionEnvironmentTest : public ::testing::Test {
 protected:
  testing::TempFolder folder_;
  OptionsStore options_{folder_.Path()};
  NoConnections lookup_;
};

TEST_F(SessionEnvironmentTest, DefaultsServeWithoutAnOptionsFile) {
  // With no options file, every field takes its default: code page WINDOWS-1252, callback port
  // 5651, weak encryption allowed, 10 minutes of patience and 24 hours for transfers.
  const SessionEnvironment environment = ReadSessionEnvironment(options_);
  EXPECT_EQ(environment.codePage.Name(), "WINDOWS-1252");
  EXPECT_TRUE(environment.unknownCodePage.empty());
  EXPECT_EQ(environment.callbackPort, 5651);
  EXPECT_FALSE(environment.refuseWeakEncryption);  // older servers keep working by default
  EXPECT_EQ(environment.patience, std::chrono::minutes(10));
  EXPECT_EQ(environment.transferPatience, std::chrono::hours(24));
}

TEST_F(SessionEnvironmentTest, RoutesAndLogonsCarryTheOptions) {
  ASSERT_TRUE(options_.WriteOption(kOptAnsiCodePage, OptionValue(std::string("WINDOWS-1251"))));
  ASSERT_TRUE(options_.WriteOption(kOptCallbackPort, OptionValue(6000)));
  ASSERT_TRUE(options_.WriteOption(kOptRefuseWeakEncryption, OptionValue(true)));
  const SessionEnvironment environment = ReadSessionEnvironment(options_);

  const RouteEnvironment route = environment.Route(lookup_);
  // Route and Logon refer to the environment's own code page and to the lookup passed in, not to
  // copies, which the address comparisons check.
  EXPECT_EQ(&route.lookup, &lookup_);
  EXPECT_EQ(&route.codePage, &environment.codePage);
  EXPECT_EQ(route.codePage.Name(), "WINDOWS-1251");
  EXPECT_EQ(route.callbackPort, 6000);

  // The security level comes from the argument. The refuse-weak flag and the nested route come
  // from the stored options.
  const LogonEnvironment logon = environment.Logon(lookup_, 2);
  EXPECT_EQ(logon.securityLevel, 2);
  EXPECT_TRUE(logon.refuseWeakEncryption);
  EXPECT_EQ(logon.route.callbackPort, 6000);
  EXPECT_EQ(&logon.route.codePage, &environment.codePage);
  // The options are read once: a later change is the next environment's.
  ASSERT_TRUE(options_.WriteOption(kOptCallbackPort, OptionValue(6001)));
  // ReadCallbackPort goes back to the store and sees 6001, while the environment built earlier
  // keeps 6000.
  EXPECT_EQ(environment.Route(lookup_).callbackPort, 6000);
  EXPECT_EQ(ReadCallbackPort(options_), 6001);
}

TEST_F(SessionEnvironmentTest, AnUnknownCodePageIsKeptForTheReportAndTheDefaultServes) {
  ASSERT_TRUE(options_.WriteOption(kOptAnsiCodePage, OptionValue(std::string("NO-SUCH-PAGE"))));
  const SessionEnvironment environment = ReadSessionEnvironment(options_);
  // The unknown name is kept verbatim in unknownCodePage, while codePage falls back to
  // WINDOWS-1252.
  EXPECT_EQ(environment.codePage.Name(), "WINDOWS-1252");
  EXPECT_EQ(environment.unknownCodePage, "NO-SUCH-PAGE");
}

}  // namespace
}  // namespace qrv
