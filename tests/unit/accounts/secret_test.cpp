/*
 * Tests three layers of secret storage: the JSON text of a secret, the worker call that puts a
 * time limit on a call that may block, and the errors of the keyring vault. None of them needs a
 * running keyring, since the tests use a vault in memory, names the keyring cannot carry, or an
 * address where nothing listens. The last test depends on the process not having connected to a
 * keyring before it sets that address.
 */
#include <gtest/gtest.h>

#include "core/accounts/keyring_vault.h"
#include "core/accounts/vault.h"
#include "core/sync/worker_call.h"
#include "tests/support/memory_vault.h"

using namespace launcher_core;

TEST(Secret, StoredAsCompactJsonInFieldOrder) {
  vantorel_test::MemoryVault vault;
  ASSERT_TRUE(store_secret(vault, "id-1", Secret{"r", "m", 1700000000}));
  EXPECT_EQ(vault.entry("id-1"), R"({"refresh":"r","minecraft":"m","expires":1700000000})");
}

TEST(Secret, ReadsBackOnlyWithAllThreeFields) {
  auto secret = read_secret(secret_text(Secret{"r", "m", 42}));
  ASSERT_TRUE(secret.has_value());
  EXPECT_TRUE(secret->refresh == "r" && secret->minecraft == "m" && secret->expires == 42);
  // The texts cover a missing field, a number given as a string, a negative expiry, JSON that is
  // cut off, and an empty text.
  for (const char* text :
       {R"({"refresh":"r","minecraft":"m"})", R"({"refresh":"r","minecraft":"m","expires":"1"})",
        R"({"refresh":"r","minecraft":"m","expires":-1})", R"({"refresh":"tok)", ""}) {
    auto bad = read_secret(text);
    // Names the case by its length only, so the output does not show the text of a secret.
    ASSERT_FALSE(bad.has_value()) << "case " << std::string_view(text).size();
    // The reader's message would quote the stored text.
    EXPECT_EQ(bad.error().message(), "the stored secret is not valid");
  }
}

TEST(WorkerCall, GivesTheResultOfTheCall) {
  EXPECT_EQ(call_on_worker<int>([] { return 7; }, std::chrono::seconds(30)), 7);
}

// An exception that leaves a thread's function ends the whole process, so the worker has to catch
// it and report no result.
TEST(WorkerCall, AThrowingCallGivesNone) {
  EXPECT_EQ(call_on_worker<int>([]() -> int { throw std::runtime_error("x"); }, std::chrono::seconds(30)),
            std::nullopt);
}

TEST(WorkerCall, ACallThatDoesNotEndInTimeIsGivenUp) {
  struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
  };
  // Shared ownership, because the worker may still be using the gate after the call has been given
  // up and this test has returned.
  auto gate = std::make_shared<Gate>();
  bool asked_to_stop = false;
  auto result = call_on_worker<int>(
      [gate] {
        std::unique_lock lock(gate->mutex);
        gate->cv.wait(lock, [&] { return gate->open; });
        return 1;
      },
      std::chrono::milliseconds(20),
      [&] {
        asked_to_stop = true;
        // Setting the flag under the mutex keeps the worker from missing the notification between
        // its check of the flag and its wait.
        std::lock_guard lock(gate->mutex);
        gate->open = true;
        gate->cv.notify_all();
      });
  EXPECT_EQ(result, std::nullopt);
  EXPECT_TRUE(asked_to_stop);
}

TEST(KeyringVault, EntryNamesThatTheKeyringCannotCarryAreRefused) {
  KeyringVault vault;
  // The length 3 keeps the NUL inside the first name, and the second is not valid UTF-8. D-Bus
  // strings allow neither.
  for (const std::string& name : {std::string("a\0b", 3), std::string("\xff\xfe")}) {
    auto got = vault.get(name);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().kind(), ErrorKind::Vault);
    EXPECT_EQ(vault.remove(name).error().kind(), ErrorKind::Vault);
    EXPECT_EQ(vault.set(name, "x").error().kind(), ErrorKind::Vault);
  }
}

TEST(KeyringVault, AnUnreachableKeyringIsAVaultErrorWithItsMessage) {
  // No keyring has been reached by this process yet, so the address holds.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantorel-test-bus", 1);
  KeyringVault vault(std::chrono::seconds(30));
  auto got = vault.get("someone");
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().kind(), ErrorKind::Vault);
  EXPECT_FALSE(got.error().message().empty());
  // The error must come from the failed connection, well within the 30 seconds, and not from the
  // time limit.
  EXPECT_NE(got.error().message(), "the keyring did not answer");
}
