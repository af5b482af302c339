// Runs against the real Secret Service of the test session (scripts/with-desktop-session
// starts D-Bus and an unlocked gnome-keyring). Uses its own target name, never the store's key.

#include "platform/credential_store.h"
#include "platform/known_folders.h"
#include "store/app_cache_store.h"
#include "store/encryption_key.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace zelvo::platform {
namespace {

class SecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char const* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!bus || !*bus)
            GTEST_SKIP() << "no D-Bus session bus: run under scripts/with-desktop-session";
        std::random_device random;
        m_target = "zelvo-test-" + std::to_string(random()) + ".com.zelvonet.desktop";
    }
    void TearDown() override
    {
        if (!m_target.empty())
            (void)m_store->remove(m_target, kUser);
    }

    static constexpr char const* kUser = "cache-encryption-key";
    std::shared_ptr<CredentialStore> m_store = make_system_credential_store();
    std::string m_target;
};

TEST_F(SecretServiceTest, WriteReadReplaceRemove)
{
    auto absent = m_store->read(m_target, kUser);
    ASSERT_TRUE(absent) << absent.message();
    EXPECT_FALSE(*absent);

    std::string const secret = "q83vEjRWeJCrze8SNFZ4kKvN7xI0VniQq83vEjRWeJA=";
    auto written = m_store->write(m_target, kUser, secret);
    ASSERT_TRUE(written) << written.message();
    auto read = m_store->read(m_target, kUser);
    ASSERT_TRUE(read && *read) << (read ? "absent" : read.message());
    EXPECT_EQ(**read, secret);

    // Same target under another user name is another credential.
    auto other_user = m_store->read(m_target, "someone-else");
    ASSERT_TRUE(other_user);
    EXPECT_FALSE(*other_user);

    ASSERT_TRUE(m_store->write(m_target, kUser, "replaced"));
    EXPECT_EQ(**m_store->read(m_target, kUser), "replaced");

    ASSERT_TRUE(m_store->remove(m_target, kUser));
    EXPECT_FALSE(*m_store->read(m_target, kUser));
    EXPECT_TRUE(m_store->remove(m_target, kUser)); // absent is not an error
}

// --- a locked keyring ------------------------------------------------------------------------
// Locking a collection cannot be undone here without an unlock prompt, so this case runs in a
// child of this test binary with its own D-Bus session and keyring, touching no other test.

constexpr char const* kPrivateKeyringVariable = "ZELVO_TEST_PRIVATE_KEYRING";

// Passes everything to the real store and counts the writes.
class CountingCredentialStore final : public CredentialStore {
public:
    explicit CountingCredentialStore(std::shared_ptr<CredentialStore> inner) : m_inner(std::move(inner)) { }
    Result<std::optional<std::string>> read(std::string_view target, std::string_view user) override { return m_inner->read(target, user); }
    Result<void> write(std::string_view target, std::string_view user, std::string_view secret) override
    {
        ++writes;
        return m_inner->write(target, user, secret);
    }
    Result<void> remove(std::string_view target, std::string_view user) override { return m_inner->remove(target, user); }
    int writes { 0 };

private:
    std::shared_ptr<CredentialStore> m_inner;
};

void lock_default_collection()
{
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    ASSERT_TRUE(service) << error->message;
    SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_TRUE(collection) << (error ? error->message : "no default collection");
    GList* objects = g_list_append(nullptr, collection);
    gint locked = secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
    g_list_free(objects);
    g_object_unref(collection);
    g_object_unref(service);
    ASSERT_EQ(locked, 1) << (error ? error->message : "nothing locked");
}

TEST(SecretServiceLockedTest, AnUnreadableKeyIsAnErrorAndNeverReplaced)
{
    if (!std::getenv(kPrivateKeyringVariable)) {
        char const* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!bus || !*bus)
            GTEST_SKIP() << "no D-Bus session bus: run under scripts/with-desktop-session";
        auto self = executable_path();
        ASSERT_TRUE(self);
        zelvo::testing::TestFolder home;
        // No display: an unlock prompt fails at once instead of waiting for a user.
        std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + home.path().string() + "' "
            + kPrivateKeyringVariable + "=1 dbus-run-session -- sh -c '"
            "eval \"$(printf private | gnome-keyring-daemon --unlock --components=secrets)\"; "
            "export GNOME_KEYRING_CONTROL; exec \"$0\" --gtest_filter=SecretServiceLockedTest.*' '"
            + self->string() + "' 2>&1";
        FILE* child = ::popen(command.c_str(), "r");
        ASSERT_TRUE(child);
        std::string output;
        char buffer[4096];
        while (auto n = std::fread(buffer, 1, sizeof buffer, child))
            output.append(buffer, n);
        int status = ::pclose(child);
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        return;
    }

    // A store with a value sealed under the key in the keyring.
    zelvo::testing::TestFolder folder;
    auto credentials = std::make_shared<CountingCredentialStore>(make_system_credential_store());
    auto opened = store::open_store(folder.path(), credentials);
    ASSERT_TRUE(opened) << opened.message();
    auto& app_cache = *opened.value();
    ASSERT_TRUE(app_cache.save("catalog", "sealed"));
    ASSERT_EQ(credentials->writes, 1);
    auto sealed_row = app_cache.get("catalog");
    ASSERT_TRUE(sealed_row && *sealed_row == "sealed");

    lock_default_collection();

    auto const target = store::key_target_name();
    auto read = credentials->read(target, store::kKeyUserName);
    ASSERT_FALSE(read) << "a locked key read as " << (read.value() ? "present" : "absent");
    EXPECT_NE(read.message().find("bloqueado"), std::string::npos) << read.message();

    // Neither obtaining the key nor a save or a read of the store writes a new key.
    EXPECT_FALSE(store::obtain_key(*credentials));
    EXPECT_FALSE(app_cache.save("catalog", "replacement"));
    EXPECT_FALSE(app_cache.get("catalog"));
    EXPECT_EQ(credentials->writes, 1);

    // A credential that was never stored still reads as absent while the keyring is locked.
    auto other = credentials->read("zelvo-test-absent.com.zelvonet.desktop", store::kKeyUserName);
    ASSERT_TRUE(other) << other.message();
    EXPECT_FALSE(*other);
}

} // namespace
} // namespace zelvo::platform
